#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// Entry points through which study progress made elsewhere is pushed into the store.
// Both are called on the UI thread; once the store is gone they do nothing.
struct LeitnerSync
{
    using Boxes = QHash<QString, qint64>;
    using LearnedTimes = QHash<QString, double>;

    // A full copy of another source's progress.
    std::function<void(const Boxes &boxes, const LearnedTimes &learnedAt)> onSnapshot;
    // One grade made elsewhere.
    std::function<void(const QString &key, qint64 box, std::optional<double> learnedAt)> onGrade;
};
