#pragma once

#include <QQuickItem>

// The first item below `root` (itself included) with that object name, depth first. A web view's
// items are the browser engine's own, built without the type information the sanitizer build
// checks calls against: they are not looked into.
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    if (root->inherits("QQuickWebEngineView"))
        return nullptr;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}
