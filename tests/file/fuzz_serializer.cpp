// Fuzz target: reads arbitrary bytes as a serialized document of nested records, then checks
// that writing what was read and reading it again gives the same records.
#include "FILE/CSerializer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using velmora::CSerializer;

// Feeds one fuzz input through two serializer modes. The keyed pass loads a tree of records, saves
// it, loads the saved string into a second tree and aborts if the two differ. The unkeyed pass
// only has to survive reading, as its results are dropped. A std::any member goes through a
// registered extension, and a shared depth counter bounds the recursion in both passes.
struct Tiny {
    int32_t a = 0;
    char b = 0;
};

struct TinyExtension final : velmora::ISerializerExtension {
    bool TrySave(CSerializer& s, const std::any& value) override
    {
        const Tiny* t = std::any_cast<Tiny>(&value);
        if (!t)
            return false;
        s.Write(t->a, 1);
        s.Write(t->b, 2);
        return true;
    }
    bool TryLoad(CSerializer& s, std::any& value) override
    {
        // The pointer form of any_cast gives null unless the any already holds a Tiny, so the
        // caller must put one there before loading.
        Tiny* t = std::any_cast<Tiny>(&value);
        if (!t)
            return false;
        s.TryRead(t->a, 1);
        s.TryRead(t->b, 2);
        return true;
    }
};

enum class Mode : int32_t { kA, kB };

// Comparing bits lets a NaN equal itself, where == on floats would report a false mismatch; it
// also tells 0.0 from -0.0.
uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A record using every kind; records nest through `children` and `next` up to a fixed depth.
struct Node final : velmora::ISerializable {
    static inline int depth = 0;

    std::map<std::string, std::pair<uint32_t, uint32_t>> entries;
    std::vector<std::string> names;
    std::set<int32_t> numbers;
    std::unordered_map<uint32_t, std::list<char>> lists;
    float ratio = 0;
    bool flag = false;
    Mode mode = Mode::kA;
    std::vector<Node> children;
    std::shared_ptr<Node> next;
    std::any extra = Tiny{};

    void Save(CSerializer& s) const override
    {
        s.Write(entries, 1);
        s.Write(names, 2);
        s.Write(numbers, 3);
        s.Write(lists, 4);
        s.Write(ratio, 5);
        s.Write(flag, 6);
        s.Write(mode, 7);
        s.Write(children, 8);
        s.Write(next, 9);
        s.Write(extra, 10);
    }
    void Load(CSerializer& s) override
    {
        // The root loads at depth 0, so records nested six deep keep their defaults. The second
        // load stops at the same level, which keeps the trees comparable.
        if (depth >= 6)
            return;
        ++depth;
        // Tags must match those in Save. Results are ignored, so a field that fails to read does
        // not stop the rest.
        s.TryRead(entries, 1);
        s.TryRead(names, 2);
        s.TryRead(numbers, 3);
        s.TryRead(lists, 4);
        s.TryRead(ratio, 5);
        s.TryRead(flag, 6);
        s.TryRead(mode, 7);
        s.TryRead(children, 8);
        s.TryRead(next, 9);
        s.TryRead(extra, 10);
        --depth;
    }
    bool operator==(const Node& o) const
    {
        const Tiny& t = std::any_cast<const Tiny&>(extra);
        const Tiny& u = std::any_cast<const Tiny&>(o.extra);
        // Two non-null pointers compare by record; otherwise they are equal only when both are
        // null.
        bool sameNext = next && o.next ? *next == *o.next : next == o.next;
        return entries == o.entries && names == o.names && numbers == o.numbers && lists == o.lists &&
               Bits(ratio) == Bits(o.ratio) && flag == o.flag && mode == o.mode && children == o.children &&
               sameNext && t.a == u.a && t.b == u.b;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initializer runs once per process, so repeated fuzz calls do not register the
    // extension again.
    static bool registered = (velmora::AddSerializerExtension(std::make_shared<TinyExtension>()), true);
    (void)registered;
    // A larger size would be truncated by the casts to uint32_t below.
    if (size > UINT32_MAX)
        return 0;

    CSerializer reader;
    reader.Attach(data, static_cast<uint32_t>(size));
    Node root;
    root.Load(reader);
    std::vector<std::string> tail;
    reader.TryRead(tail);

    CSerializer writer;
    root.Save(writer);
    std::string document = writer.FinishToString();
    CSerializer again;
    // Arbitrary input may be refused, but the writer's own output must attach, and a true result
    // here counts as failure.
    if (again.Attach(document))
        std::abort();
    Node copy;
    copy.Load(again);
    if (!(copy == root))
        std::abort();

    // The same bytes as untagged values of an unkeyed stream.
    CSerializer plain(false);
    plain.Attach(data, static_cast<uint32_t>(size));
    std::map<std::string, std::vector<Node>> nested;
    std::pair<uint32_t, std::string> pair;
    plain.TryRead(pair);
    plain.TryRead(nested);
    return 0;
}
