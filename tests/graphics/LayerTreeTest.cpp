// The layer tree: two generations, dotted paths, collecting, pass order, images and tweens.
#include "GRAPHICS/CKelLayer.h"
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "ImageFixtures.h"
#include "MemoryFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Node = CKelLayer::Ptr;

// A display object that writes its name into a log when a pass visits it.
class CRecorder final : public CDisplayObject {
public:
    // The log is borrowed. In this fixture it is the `passes` member, shared by all recorders so
    // that their relative order can be read from one list.
    CRecorder(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    // The copy constructor carries over the name and the log pointer whatever `withValues` says,
    // so a clone made for another generation writes the same name into the same log.
    std::shared_ptr<IDisplayObject> clone(bool withValues) const override
    {
        return std::make_shared<CRecorder>(*this);
    }
    // Starts outside the range of real alphas, so a recorder that was never drawn differs from one
    // drawn fully transparent.
    float lastAlpha = -1.0f;
    CMatrix2D lastWorld;

protected:
    // The "u" prefix keeps update visits apart from draw visits in the shared log.
    void onUpdate(const CMatrix2D&, float, int32_t) override { m_log->push_back("u" + m_name); }
    void onDraw(const CMatrix2D& world, float alpha, int32_t) override
    {
        m_log->push_back(m_name);
        lastAlpha = alpha;
        lastWorld = world;
    }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class LayerTree : public testing::Test {
protected:
    LayerTree()
    {
        // The images cover RGBA, RGB and grey at 6x4, plus two grey ones that are a single pixel
        // too wide or too high, which the mask test needs as near misses.
        files.Add("img.png", test::NoisePng(6, 4, 6, 1));
        files.Add("rgb.png", test::NoisePng(6, 4, 2, 2));
        files.Add("grey6x4.png", test::NoisePng(6, 4, 0, 3));
        files.Add("grey7x4.png", test::NoisePng(7, 4, 0, 4));
        files.Add("grey6x5.png", test::NoisePng(6, 5, 0, 5));
    }

    // An image node of `file`, loaded through the scene's surface cache as lyc does.
    Node Image(const std::string& file = "img.png")
    {
        auto layer = std::make_shared<CLayer>();
        layer->setSurface(surfaces()->load(file));
        return CKelLayer::CreateImage(surfaces(), tweens, layer);
    }
    Node Recorder(const std::string& name)
    {
        return CKelLayer::CreateObject(surfaces(), tweens, std::make_shared<CRecorder>(name, &passes));
    }
    Node Container() { return CKelLayer::CreateContainer(surfaces(), tweens); }
    const std::shared_ptr<CSurfaceManager>& surfaces() { return scene.GetSurfaceManager(); }
    const Node& root() { return scene.GetRoot(); }
    static std::vector<std::string> Names(const CProgressiveDisplayObjectSet::Children& children)
    {
        std::vector<std::string> names;
        for (const auto& entry : children)
            names.push_back(entry.first);
        return names;
    }

    // `tweens` and `files` come before `scene` because the scene is constructed from them. Members
    // are destroyed in reverse, so the registry also outlives the scene's nodes, which stop their
    // tweens when they die.
    CTweenRegistry tweens;
    test::CMemoryFileFactory files;
    CMainScreen scene{files, tweens, 1 << 20};
    std::vector<std::string> passes;
};

// Compares the addresses of the two maps at the end, not their contents: after the commit both
// getters return the same map, so nothing is copied until the next edit.
TEST_F(LayerTree, ANewNodeIsInTheBackGenerationUntilTheCommit)
{
    Node a = Image();
    root()->set("a", a);
    EXPECT_TRUE(root()->getFrontChildren().empty()) << "the screen does not show it yet";
    EXPECT_EQ(root()->findLayerRaw("a"), a) << "paths resolve in the back generation";
    scene.Flip();
    EXPECT_EQ(Names(root()->getFrontChildren()), std::vector<std::string>{"a"});
    EXPECT_EQ(&root()->getFrontChildren(), &root()->getBackChildren()) << "front and back coincide again";
}

// Left and alpha are changed through applyAttributes and stay pending in the back object, while
// top is set directly and lands in both objects. The commit must therefore bring 10 and 99 forward
// without losing the 7.
TEST_F(LayerTree, AttributeEditsWaitForTheCommitWhileSettersShowAtOnce)
{
    Node a = Image();
    root()->set("a", a);
    scene.Flip();
    a->applyAttributes({{"left", "10"}, {"alpha", "99"}});
    EXPECT_EQ(a->getLeft(), 0);
    EXPECT_EQ(a->getBackObject()->getLeft(), 10);
    // A tween's setter acts on both generations.
    a->setTop(7);
    EXPECT_EQ(a->getTop(), 7);
    EXPECT_EQ(a->getBackObject()->getTop(), 7);
    scene.Flip();
    EXPECT_EQ(a->getLeft(), 10);
    EXPECT_EQ(a->getAlpha(), 99);
    EXPECT_EQ(a->getTop(), 7);
    // One object serves both generations again after the commit, so the edit below has to make a
    // new back copy and cannot simply write to the existing one.
    EXPECT_EQ(a->getFrontObject(), a->getBackObject());
    // The next edit copies afresh, with everything the front has.
    a->applyAttributes({{"rotate", "45"}});
    EXPECT_EQ(a->getBackObject()->getLeft(), 10);
    EXPECT_EQ(a->getBackObject()->getRotate(), 45);
    EXPECT_EQ(a->getRotate(), 0);
}

// The edit goes through the path "a.c", so it is the inner container "a" whose child map splits
// into two generations. Both generations of the root keep pointing at the same node "a".
TEST_F(LayerTree, EditingANestedContainerLeavesTheShownTreeAlone)
{
    root()->set("a.b", Image());
    scene.Flip();
    Node a = root()->findLayerRaw("a");
    root()->set("a.c", Image());
    EXPECT_EQ(Names(a->getFrontChildren()), std::vector<std::string>{"b"});
    EXPECT_EQ(Names(a->getBackChildren()), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(root()->getFrontChildren().at("a"), a) << "the children are shared until edited";
    scene.Flip();
    EXPECT_EQ(Names(a->getFrontChildren()), (std::vector<std::string>{"b", "c"}));
}

// Deleting removes the node from the back generation only. The front map still holds it, and with
// it the image, until the commit. The image then moves from the active surfaces to the cached
// ones, so it is not thrown away.
TEST_F(LayerTree, ADeletedNodeShowsUntilTheCommitAndThenGivesItsImageBack)
{
    root()->set("a", Image());
    scene.Flip();
    root()->set("a", nullptr);
    EXPECT_EQ(Names(root()->getFrontChildren()), std::vector<std::string>{"a"});
    EXPECT_EQ(surfaces()->getActive().size(), 1u);
    scene.Flip();
    EXPECT_TRUE(root()->getFrontChildren().empty());
    EXPECT_TRUE(surfaces()->getActive().empty());
    EXPECT_EQ(surfaces()->getCached().size(), 1u);
}

// An edited image node holds its image in both generations; it is still one use of it, so
// another node showing the same file keeps it in use.
TEST_F(LayerTree, AnEditedImageNodeGivesItsImageBackOnce)
{
    Node a = Image(), b = Image();
    // Loading the same file twice gives the same surface from the cache, so both nodes count as
    // users of one image.
    EXPECT_EQ(a->getSurface(), b->getSurface());
    root()->set("a", a);
    root()->set("b", b);
    scene.Flip();
    a->applyAttributes({{"left", "3"}});
    root()->set("a", nullptr);
    // The test's own pointer would keep the node alive past the commit. With it gone, the front
    // map holds the last reference and the Flip destroys the node.
    a.reset();
    scene.Flip();
    EXPECT_EQ(surfaces()->getActive().count("img.png"), 1u) << "b still shows it";
    b.reset();
    root()->set("b", nullptr);
    scene.Flip();
    EXPECT_TRUE(surfaces()->getActive().empty());
}

// A path fails when a component is missing or when it tries to go below an image, as "a.b.x" and
// "e.x" do. "a." fails because it asks for a child with an empty name, and "A" because names are
// case-sensitive.
TEST_F(LayerTree, PathsResolveThroughContainersOnly)
{
    root()->set("a.b", Image());
    root()->set("a.c.d", Image());
    root()->set("e", Image());
    struct Case {
        const char* path;
        int kind;  // -1: not found
    } cases[] = {
        {"a", CKelLayer::KIND_CONTAINER}, {"a.b", CKelLayer::KIND_LAYER}, {"a.c", CKelLayer::KIND_CONTAINER},
        {"a.c.d", CKelLayer::KIND_LAYER}, {"e", CKelLayer::KIND_LAYER},    {"a.b.x", -1},
        {"e.x", -1},                      {"x", -1},                       {"x.a", -1},
        {"!", -1},                        {"", -1},                        {"a.", -1},
        {".a", -1},                       {"A", -1},
    };
    for (const Case& k : cases) {
        Node node = root()->findLayerRaw(k.path);
        EXPECT_EQ(node ? node->getKind() : -1, k.kind) << k.path;
    }
}

TEST_F(LayerTree, SettingAPathMakesMissingContainersAndNeverPassesAnImage)
{
    // Setting "p.q" creates "p" on the way, with alpha 255, position 0 and scale 65536.
    root()->set("p.q", Image());
    Node p = root()->findLayerRaw("p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getKind(), CKelLayer::KIND_CONTAINER);
    EXPECT_EQ(p->getAlpha(), 255);
    EXPECT_EQ(p->getLeft(), 0);
    EXPECT_EQ(p->getXScale(), 65536);

    Node q = root()->findLayerRaw("p.q");
    // The path meets an image at "q", which cannot hold children, so the call changes nothing: "q"
    // is not replaced by a container and "r" is not stored.
    root()->set("p.q.r", Image());
    EXPECT_EQ(root()->findLayerRaw("p.q"), q) << "the image stays";
    EXPECT_EQ(root()->findLayerRaw("p.q.r"), nullptr);
    q->set("x", Image());
    EXPECT_TRUE(q->getBackChildren().empty()) << "image nodes never have children";

    // Empty components are names like any other.
    root()->set("a..b", Image());
    // Paths are split at every dot: "a..b" gives "a", "" and "b", ".c" gives "" and "c", and "d."
    // gives "d" and "".
    root()->set(".c", Image());
    root()->set("d.", Image());
    EXPECT_EQ(Names(root()->findLayerRaw("a")->getBackChildren()), std::vector<std::string>{""});
    EXPECT_NE(root()->findLayerRaw("a..b"), nullptr);
    EXPECT_NE(root()->findLayerRaw(".c"), nullptr);
    EXPECT_EQ(Names(root()->findLayerRaw("")->getBackChildren()), std::vector<std::string>{"c"});
    EXPECT_EQ(root()->findLayerRaw("d.")->getKind(), CKelLayer::KIND_LAYER);
}

// Covers a missing name, a path below an image and a path whose first part is missing. The maps
// still having one address proves that no back copy was begun, so a useless delete costs no commit
// work.
TEST_F(LayerTree, DeletingAMissingPathCopiesNothing)
{
    root()->set("a", Image());
    scene.Flip();
    for (const char* path : {"b", "a.b", "b.c"})
        root()->set(path, nullptr);
    EXPECT_EQ(&root()->getFrontChildren(), &root()->getBackChildren());
    EXPECT_EQ(root()->findLayerRaw("b"), nullptr) << "no container was made on the way";
}

TEST_F(LayerTree, CollectListsANodeAndItsDescendantsByPath)
{
    root()->set("a.b", Image());
    root()->set("a.c.d", Image());
    root()->set("a.c.e", Image());
    root()->set("f", Image());
    auto keys = [](const CKelLayer::LayerMap& map) {
        std::vector<std::string> names;
        for (const auto& entry : map)
            names.push_back(entry.first);
        return names;
    };
    CKelLayer::LayerMap found;
    root()->collectAll("a", found);
    EXPECT_EQ(keys(found), (std::vector<std::string>{"a", "a.b", "a.c", "a.c.d", "a.c.e"}));
    found.clear();
    root()->collectAll("a.c.d", found);
    EXPECT_EQ(keys(found), std::vector<std::string>{"a.c.d"});
    found.clear();
    root()->collectAll("nothing", found);
    EXPECT_TRUE(found.empty());
    found.clear();
    // For collectAll an empty path means the whole tree below the root, without an entry for the
    // root itself.
    root()->collectAll("", found);
    EXPECT_EQ(keys(found), (std::vector<std::string>{"a", "a.b", "a.c", "a.c.d", "a.c.e", "f"}));
    found.clear();
    // Called on a node, collect lists what lies below it and puts the given prefix before the
    // names. The node itself is left out: "a" has no entry, and its child "b" becomes "x.b".
    root()->findLayerRaw("a")->collect("", found, "x.");
    EXPECT_EQ(keys(found), (std::vector<std::string>{"x.b", "x.c", "x.c.d", "x.c.e"}));

    // Deleting "" takes only the layer called "" (and what is under it), not the whole tree.
    root()->set(".g", Image());
    // Unlike collectAll, the scene's calls take "" as a layer name. Setting ".g" made a container
    // called "", so the result is that container and its child, and DeleteLayer returns the same
    // entries it removed.
    EXPECT_EQ(keys(scene.CollectSubtree("")), (std::vector<std::string>{"", ".g"}));
    EXPECT_EQ(keys(scene.DeleteLayer("")), (std::vector<std::string>{"", ".g"}));
    EXPECT_NE(root()->findLayerRaw("a.c.e"), nullptr);
}

// Names compare as bytes, not as numbers: "10" follows "1" and precedes "2", and "B" (0x42) comes
// before "b" (0x62). They are inserted in another order to show that insertion does not matter.
// Updating runs backwards, so the child drawn last is visited first.
TEST_F(LayerTree, ChildrenDrawInByteOrderAndUpdateInReverse)
{
    for (const char* name : {"2", "10", "1", "b", "B"})
        root()->set(name, Recorder(name));
    scene.Flip();
    scene.Draw();
    EXPECT_EQ(passes, (std::vector<std::string>{"1", "10", "2", "B", "b"}));
    passes.clear();
    scene.Update();
    EXPECT_EQ(passes, (std::vector<std::string>{"ub", "uB", "u2", "u10", "u1"}));

    // The back generation is drawn only on request (a transition's capture).
    passes.clear();
    // "0" would sort to the front, but without a Flip it exists only in the back generation. A
    // normal Draw therefore still starts with "1", while drawBack includes it.
    root()->set("0", Recorder("0"));
    scene.Draw();
    EXPECT_EQ(passes.front(), "1");
    passes.clear();
    root()->drawBack(CMatrix2D(), 255.0f);
    EXPECT_EQ(passes, (std::vector<std::string>{"0", "1", "10", "2", "B", "b"}));
}

// The child sets no position or alpha of its own, so the values it receives are the container's:
// alpha 51 and a horizontal offset of 100.
TEST_F(LayerTree, AContainersPropertiesApplyToItsChildren)
{
    Node child = Recorder("c");
    root()->set("box.c", child);
    root()->findLayerRaw("box")->applyAttributes({{"left", "100"}, {"alpha", "51"}});
    scene.Flip();
    scene.Draw();
    auto* recorder = dynamic_cast<CRecorder*>(child->getFrontObject().get());
    ASSERT_NE(recorder, nullptr);
    EXPECT_FLOAT_EQ(recorder->lastAlpha, 51.0f);
    EXPECT_FLOAT_EQ(recorder->lastWorld.tx, 100.0f);

    passes.clear();
    // A setter acts on both generations, so the container is hidden without a Flip.
    root()->findLayerRaw("box")->setVisible(false);
    scene.Draw();
    scene.Update();
    EXPECT_TRUE(passes.empty()) << "a hidden container hides its subtree from both passes";
}

// Right and bottom are the last covered pixel, not the one after it: 10 + 6 - 1 = 15 and 20 + 4 -
// 1 = 23. A layer without an image gives 0 for the right edge, where the same sum would give -1.
TEST_F(LayerTree, ImageLayersTakeTheirSizeFromTheClipOrTheImage)
{
    CLayer layer;
    EXPECT_EQ(layer.getWidth(), 0);
    EXPECT_EQ(layer.getRight(), 0);
    layer.setSurface(surfaces()->load("img.png"));
    layer.setLeft(10);
    layer.setTop(20);
    EXPECT_EQ(layer.getWidth(), 6);
    EXPECT_EQ(layer.getHeight(), 4);
    EXPECT_EQ(layer.getRight(), 15);
    EXPECT_EQ(layer.getBottom(), 23);
    layer.setClip(CRect(1, 1, 3, 0, true));
    EXPECT_EQ(layer.getWidth(), 3);
    EXPECT_EQ(layer.getHeight(), 4) << "a clip without height keeps the image's";
}

// The image must be a colour one as well: a grey image takes no mask even when the sizes agree,
// and a layer without an image takes none at all. A refused mask is not stored, which the
// comparison with `mask` detects.
TEST_F(LayerTree, AMaskMustBeEightBitAndExactlyTheImagesSize)
{
    struct Case {
        const char* image;
        const char* mask;
        bool accepted;
    } cases[] = {
        {"img.png", "grey6x4.png", true},  {"rgb.png", "grey6x4.png", true},
        {"img.png", "grey7x4.png", false}, {"img.png", "grey6x5.png", false},
        {"img.png", "img.png", false},     {"grey6x4.png", "grey6x4.png", false},
        {nullptr, "grey6x4.png", false},
    };
    for (const Case& k : cases) {
        CLayer layer;
        if (k.image)
            layer.setSurface(surfaces()->load(k.image));
        auto mask = surfaces()->load(k.mask);
        layer.setMask(mask);
        EXPECT_EQ(layer.getMask() == mask, k.accepted) << (k.image ? k.image : "no image") << " + " << k.mask;
        layer.setMask(nullptr);
        EXPECT_EQ(layer.getMask(), nullptr) << "an empty mask is always taken";
    }
    // The grey mask would also fit "rgb.png", as the table above shows, so it is dropped because
    // the image changed and not because of a mismatch.
    CLayer masked;
    masked.setSurface(surfaces()->load("img.png"));
    masked.setMask(surfaces()->load("grey6x4.png"));
    masked.setSurface(surfaces()->load("rgb.png"));
    EXPECT_EQ(masked.getMask(), nullptr) << "a new image drops the mask";
}

// The clone has its own display objects but shares the surface, and it counts as a separate user
// of that image. The image stays active after `a` dies and is released only when the copy goes
// too.
TEST_F(LayerTree, CloneWithValuesCopiesTheLayerAndItsImageUse)
{
    Node a = Image();
    a->applyAttributes({{"left", "4"}});
    a->setShownAlpha(128);
    auto copy = std::dynamic_pointer_cast<CKelLayer>(a->clone(true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getBackObject()->getLeft(), 4);
    EXPECT_NE(copy->getBackObject(), a->getBackObject());
    EXPECT_EQ(copy->getSurface(), a->getSurface());
    EXPECT_EQ(copy->getShownAlpha(), 128);
    a.reset();
    EXPECT_EQ(surfaces()->getActive().count("img.png"), 1u) << "the copy still uses the image";
    copy.reset();
    EXPECT_TRUE(surfaces()->getActive().empty());

    Node box = Container();
    box->set("x", Image());
    auto boxCopy = std::dynamic_pointer_cast<CKelLayer>(box->clone(true));
    boxCopy->set("y", Image());
    EXPECT_EQ(Names(box->getBackChildren()), std::vector<std::string>{"x"}) << "the maps are the copy's own";
    passes.clear();
    boxCopy->set("r", Recorder("r"));
    // The copy is not part of the scene's tree, so scene.Flip would not reach it. It has to be
    // committed directly before draw can show its new children.
    boxCopy->commit();
    boxCopy->draw(CMatrix2D(), 255.0f);
    // "x" and "y" are images and write nothing to the log, so "r" alone is expected. It would be
    // missing if the cloned container still drew the children of the one it was copied from.
    EXPECT_EQ(passes, std::vector<std::string>{"r"}) << "the copy's holder draws the copy's children";
}

// The node is never committed, so its hidden state exists in the back generation only. That is
// enough for isAnimating to say no, although the tween is still attached, and showing the node
// again lets the test go on.
TEST_F(LayerTree, ANodeThatDiesStopsItsTweens)
{
    Node a = Image();
    root()->set("a", a);
    int applied = 0;
    auto tween = std::make_unique<TTween<int32_t>>([&applied](int32_t) { ++applied; }, 0, 100, 1000, 0);
    const int32_t id = tweens.Register(std::move(tween));
    a->attachTween(id);
    EXPECT_TRUE(a->isAnimating());
    EXPECT_TRUE(root()->isAnimating()) << "a container animates while a child does";
    a->applyAttributes({{"visible", "0"}});
    EXPECT_FALSE(a->isAnimating()) << "a hidden back generation does not count";
    a->applyAttributes({{"visible", "1"}});

    // The first Advance calls the setter once. After the node's death the count must stay at 1,
    // since a setter that still ran could reach an object that no longer exists.
    tweens.Advance(1000);
    EXPECT_EQ(applied, 1);
    root()->set("a", nullptr);  // never shown: the node dies with its last reference
    a.reset();
    tweens.Advance(1100);
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(tweens.IsRunning(id));
}

// setAlpha changes the current value, while setShownAlpha stores the value a fade-in returns to. A
// fade starts counting at the first Advance after the call, here 1000, and runs for 1000: alpha is
// 128 at the start, 64 at 1500 and 0 at 2000. The node stays visible at alpha 0.
TEST_F(LayerTree, FadingReturnsToTheShownAlpha)
{
    Node a = Image();
    root()->set("a", a);
    scene.Flip();
    a->setAlpha(128);
    a->setShownAlpha(128);
    scene.FadeOutLayer("a");
    tweens.Advance(1000);
    EXPECT_EQ(a->getAlpha(), 128);
    tweens.Advance(1500);
    EXPECT_EQ(a->getAlpha(), 64);
    tweens.Advance(2000);
    EXPECT_EQ(a->getAlpha(), 0);
    EXPECT_TRUE(a->getVisible());

    a->setVisible(false);
    // Fading in makes the node visible and sets its alpha to 0 at once, before any Advance, so it
    // cannot flash up at full strength first.
    scene.FadeInLayer("a");
    EXPECT_EQ(a->getAlpha(), 0);
    EXPECT_TRUE(a->getVisible());
    tweens.Advance(3000);
    tweens.Advance(4000);
    EXPECT_EQ(a->getAlpha(), 128) << "back to what lyprop gave it, not 255";

    scene.FadeOutLayer("missing");
    scene.FadeInLayer("missing");  // nothing to fade
}

// The image lies inside "box", so the call on the root has to go down through a container before
// it meets the image, whose own flag must survive.
TEST_F(LayerTree, DraggingIsPassedDownToContainersButImagesKeepTheirOwn)
{
    Node image = Image();
    image->setDraggable(true);
    root()->set("box.img", image);
    root()->propagateDraggable(false);
    EXPECT_TRUE(image->getDraggable());
}

}  // namespace
}  // namespace velmora
