// Finding nodes by name: a direct child, a path searched depth-first below each
// step, the typed form, and the name in the tree dump.
#include <gtest/gtest.h>

#include <string>

#include "automation/TreeDump.h"
#include "scene/Node.h"
#include "scene/Sprite.h"

using namespace glen;

namespace {

// root
//   panel
//     list
//       row (a)
//     row (b)         a second "row", later in child order but shallower
//   close (Sprite)
//   list              a second "list", after the panel
//     close (Node)
class NodeLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = Node::create();
        panel_ = add(root_.get(), "panel");
        list_ = add(panel_, "list");
        rowA_ = add(list_, "row");
        rowB_ = add(panel_, "row");
        auto sprite = Sprite::create();
        sprite->setName("close");
        closeSprite_ = sprite.get();
        root_->addChild(sprite);
        secondList_ = add(root_.get(), "list");
        closeNode_ = add(secondList_, "close");
    }
    static Node* add(Node* parent, const char* name) {
        auto n = Node::create();
        n->setName(name);
        parent->addChild(n);
        return n.get();
    }

    Ptr<Node> root_;
    Node *panel_, *list_, *rowA_, *rowB_, *closeSprite_, *secondList_, *closeNode_;
};

TEST_F(NodeLookupTest, ChildByNameLooksOnlyOneLevelDown) {
    EXPECT_EQ(root_->getChildByName("panel"), panel_);
    EXPECT_EQ(root_->getChildByName("list"), secondList_); // the panel's list is a grandchild
    EXPECT_EQ(root_->getChildByName("row"), nullptr);
    EXPECT_EQ(panel_->getChildByName("row"), rowB_);
    EXPECT_EQ(root_->getChildByName("missing"), nullptr);
}

TEST_F(NodeLookupTest, PathsSearchDepthFirstBelowEachStep) {
    const struct {
        const char* path;
        Node* expected;
    } cases[] = {
        {"panel", panel_},
        {"row", rowA_},  // depth first: the deep row comes before the shallow one
        {"list", list_}, // the panel's list is met before the root's
        {"panel/row", rowA_},
        {"panel/list/row", rowA_},
        {"close", closeSprite_},
        // The first "list" (the panel's) holds no "close": a path does not
        // retry with a later match of an earlier step.
        {"list/close", nullptr},
        {"panel/close", nullptr},
        {"row/panel", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(root_->findByPath(c.path), c.expected) << c.path;
    EXPECT_EQ(secondList_->findByPath("close"), closeNode_);
    EXPECT_EQ(rowA_->findByPath("row"), nullptr) << "a node is not its own descendant";
}

TEST_F(NodeLookupTest, TypedLookupIsNullForAnotherType) {
    EXPECT_EQ(root_->findByPath<Sprite>("close"), closeSprite_);
    EXPECT_EQ(secondList_->findByPath<Sprite>("close"), nullptr); // a plain node
    EXPECT_EQ(root_->findByPath<Sprite>("missing"), nullptr);
}

TEST_F(NodeLookupTest, ARemovedNodeIsNoLongerFound) {
    panel_->removeChild(list_);
    EXPECT_EQ(root_->findByPath("row"), rowB_);
    EXPECT_EQ(root_->findByPath("panel/list"), nullptr);
    EXPECT_EQ(root_->findByPath("list"), secondList_);
}

TEST_F(NodeLookupTest, TheTreeDumpCarriesNamesThatAreSet) {
    auto unnamed = Node::create();
    root_->addChild(unnamed);
    const Json::Value dump = TreeDump::dumpNode(*root_);
    EXPECT_FALSE(dump.isMember("name"));
    EXPECT_EQ(dump["children"][0]["name"].asString(), "panel");
    EXPECT_EQ(dump["children"][0]["children"][0]["children"][0]["name"].asString(), "row");
    EXPECT_EQ(dump["children"][2]["name"].asString(), "list");
    EXPECT_FALSE(dump["children"][3].isMember("name"));
}

} // namespace
