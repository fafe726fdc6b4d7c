#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The current question's option tiles, one row each: kept while picks and the check change what
// they show, replaced when the question changes.
class QuizOptionModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The quiz run's options")

public:
    enum Role
    {
        LabelRole = Qt::UserRole + 1,
        PickedRole,
        StatusRole,
        KeyRole,
        PaletteRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // `options` as QuizRun::options gives them; `question` tells one question from the next.
    void show(int question, const QVariantList &options);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    int m_question = -1;
    QVariantList m_options;
};
