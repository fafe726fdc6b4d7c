/*
 * Holds the option rows a view draws and chooses the smallest notice for each update: a reset for
 * another question or row count, a data change when only the contents differ, and silence when
 * nothing does. Every role is looked up by key in the row's map, so the keys must match those the
 * quiz run writes.
 */
#include "QuizOptionModel.h"

using namespace Qt::StringLiterals;

void QuizOptionModel::show(int question, const QVariantList &options)
{
    if (question != m_question || options.size() != m_options.size()) {
        beginResetModel();
        m_question = question;
        m_options = options;
        endResetModel();
        return;
    }
    if (options == m_options)
        return;
    m_options = options;
    // The list has at least one row here, since two empty lists compare equal above.
    Q_EMIT dataChanged(index(0), index(int(m_options.size()) - 1));
}

int QuizOptionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_options.size());
}

QVariant QuizOptionModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantMap option = m_options.at(index.row()).toMap();
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return option.value(u"label"_s);
    case PickedRole:
        return option.value(u"picked"_s);
    case StatusRole:
        return option.value(u"status"_s);
    case KeyRole:
        return option.value(u"key"_s);
    case PaletteRole:
        return option.value(u"palette"_s);
    }
    return {};
}

QHash<int, QByteArray> QuizOptionModel::roleNames() const
{
    return {{LabelRole, "label"},
            {PickedRole, "picked"},
            {StatusRole, "status"},
            {KeyRole, "key"},
            {PaletteRole, "palette"}};
}
