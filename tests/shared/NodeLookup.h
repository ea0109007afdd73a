// Finding the nodes a screen named, for tests: Node::findByPath, with a check
// that a node found under the name is of the type the test expects (a wrong
// type would otherwise read as "not there").
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "core/Ref.h"
#include "scene/Node.h"

template <class T = glen::Node>
T* named(const glen::Node* root, std::string_view path) {
    glen::Node* found = root->findByPath(path);
    auto* typed = dynamic_cast<T*>(found);
    if (found && !typed) ADD_FAILURE() << "'" << path << "' is a " << found->typeName() << ", not the type expected";
    return typed;
}

template <class T = glen::Node, class R>
T* named(const glen::Ptr<R>& root, std::string_view path) {
    return named<T>(static_cast<const glen::Node*>(root.get()), path);
}
