#include "GridKeys.h"

#include <algorithm>

int GridKeys::target(int key, int current, int count, int columns, int pageRows)
{
    if (count <= 0)
        return -1;
    const int page = std::max(1, columns) * std::max(1, pageRows);
    const int from = std::clamp(current, 0, count - 1);
    switch (key) {
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return count - 1;
    case Qt::Key_PageUp:
        // Up a page in the same column, or to the first row's cell of it.
        return from - page >= 0 ? from - page : from % std::max(1, columns);
    case Qt::Key_PageDown:
        return std::min(from + page, count - 1);
    }
    return -1;
}
