// Records of a packed frame made through a binding's functions: here a stand-in run-time that
// counts its objects' references, so that every object made and not handed out is seen
// released, also when the run-time fails at any one step or the bytes are not a packed frame.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "client/PalluxC.h"

namespace {

// One object of the stand-in run-time: an int, a float, a tuple or a record (a tuple of a
// record type), with its reference count.
struct Object {
    enum Kind { Int, Float, Tuple, Record } kind = Int;
    long i = 0;
    double f = 0;
    std::vector<Object*> items;
    void* type = nullptr;
    int refs = 1;
};

struct Runtime {
    int live = 0;
    int made = 0;
    int failAt = -1;  // the step (object made or item stored) that fails; -1 none
    int steps = 0;
    bool Fails() { return steps++ == failAt; }
} rt;

Object* Make(Object::Kind kind) {
    ++rt.live;
    ++rt.made;
    auto* o = new Object();
    o->kind = kind;
    return o;
}

void OSTRA_CDECL Release(void* object) {
    auto* o = static_cast<Object*>(object);
    ASSERT_GT(o->refs, 0);
    if (--o->refs > 0)
        return;
    for (Object* item : o->items)
        if (item != nullptr)
            Release(item);
    --rt.live;
    delete o;
}

void* OSTRA_CDECL NewInt(long value) {
    if (rt.Fails())
        return nullptr;
    Object* o = Make(Object::Int);
    o->i = value;
    return o;
}

void* OSTRA_CDECL NewFloat(double value) {
    if (rt.Fails())
        return nullptr;
    Object* o = Make(Object::Float);
    o->f = value;
    return o;
}

void* OSTRA_CDECL NewTuple(ptrdiff_t size) {
    if (rt.Fails())
        return nullptr;
    Object* o = Make(Object::Tuple);
    o->items.assign(static_cast<size_t>(size), nullptr);
    return o;
}

// As the run-time's: the item is taken over whatever happens; only a tuple held once is
// changed.
int OSTRA_CDECL SetItem(void* tuple, ptrdiff_t index, void* item) {
    auto* t = static_cast<Object*>(tuple);
    if (rt.Fails() || t->refs != 1 || index < 0 ||
        index >= static_cast<ptrdiff_t>(t->items.size())) {
        Release(item);
        return -1;
    }
    Object*& slot = t->items[static_cast<size_t>(index)];
    if (slot != nullptr)
        Release(slot);
    slot = static_cast<Object*>(item);
    return 0;
}

// tuple's maker: a record whose items are those of the one argument, a tuple.
void* OSTRA_CDECL NewRecord(void* type, void* arguments, void* keywords) {
    auto* a = static_cast<Object*>(arguments);
    EXPECT_EQ(keywords, nullptr);
    EXPECT_EQ(a->items.size(), 1u);
    if (rt.Fails() || a->items.size() != 1 || a->items[0] == nullptr)
        return nullptr;
    Object* o = Make(Object::Record);
    o->type = type;
    o->items = a->items[0]->items;
    for (Object* item : o->items)
        ++item->refs;
    return o;
}

void OSTRA_CDECL AddRef(void* object) {
    ++static_cast<Object*>(object)->refs;
}

const sPackedRecordMaker kMaker{NewInt, NewFloat, NewTuple, SetItem, NewRecord, AddRef, Release};
int bodyType, markerType;  // their addresses stand for the record types
Object notAFrame;          // what the makers hand back for bytes that are not a packed frame

// A packed frame, field by field as PalluxC.h lays it out.
struct Body {
    int id;
    std::vector<float> markers;  // x, y, z of each
};
struct Packed {
    std::vector<char> bytes;
    template <typename T>
    void Put(const T& value) {
        const char* p = reinterpret_cast<const char*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof value);
    }
};

Packed Pack(const std::vector<Body>& free, const std::vector<std::vector<Body>>& skeletons,
            int labeled) {
    std::vector<Body> bodies = free;
    int segments = 0, markers = 0;
    for (const auto& s : skeletons) {
        bodies.insert(bodies.end(), s.begin(), s.end());
        segments += static_cast<int>(s.size());
    }
    for (const Body& b : bodies)
        markers += static_cast<int>(b.markers.size() / 3);
    Packed p;
    p.Put(sPackedFrameHead{7, 0, 0, static_cast<int>(free.size()),
                           static_cast<int>(skeletons.size()), segments, labeled, markers});
    for (size_t s = 0; s < skeletons.size(); ++s)
        p.Put(sPackedSkeleton{static_cast<int>(s) + 1, static_cast<int>(skeletons[s].size())});
    for (const Body& b : bodies) {
        const float f = static_cast<float>(b.id);
        p.Put(sPackedBody{b.id, f + 0.5f, f + 1, f + 1.5f, 0.25f, 0.5f, 0.75f, f});
    }
    for (const Body& b : bodies)
        p.Put(static_cast<int>(b.markers.size() / 3));
    for (const Body& b : bodies)
        for (float v : b.markers)
            p.Put(v);
    for (int m = 0; m < labeled; ++m)
        p.Put(sPackedMarker{m + 40, m + 0.25f, m + 0.5f, -1.0f * static_cast<float>(m)});
    return p;
}

// Two free bodies (2 markers, none), a skeleton of two segments (none, 1 marker), 3 labeled.
Packed Sample() {
    return Pack({{1, {1, 2, 3, 4, 5, 6}}, {2, {}}}, {{{10, {}}, {11, {7, 8, 9}}}}, 3);
}

class PackedRecordMaker : public ::testing::Test {
protected:
    void SetUp() override {
        rt = Runtime{};
        notAFrame.refs = 1;
    }
    void TearDown() override {
        EXPECT_EQ(rt.live, 0) << "objects left unreleased";
        EXPECT_EQ(notAFrame.refs, 1) << "references of what stands for no frame not given back";
    }
    // What stands for no frame, handed back with a reference of its own (given back here).
    static bool NoFrame(Object* made) {
        const bool was = made == &notAFrame && notAFrame.refs == 2;
        if (made == &notAFrame)
            --notAFrame.refs;
        return was;
    }

    static Object* Bodies(const Packed& p, int first, int count, int bytes = -1) {
        return static_cast<Object*>(PalluxClient_MakePackedBodies(
            &kMaker, p.bytes.data(), bytes < 0 ? static_cast<int>(p.bytes.size()) : bytes, first,
            count, &bodyType, &notAFrame));
    }
    static Object* Labeled(const Packed& p, int bytes = -1) {
        return static_cast<Object*>(PalluxClient_MakePackedLabeledMarkers(
            &kMaker, p.bytes.data(), bytes < 0 ? static_cast<int>(p.bytes.size()) : bytes,
            &markerType, &notAFrame));
    }
};

void ExpectBody(const Object* r, int id, const std::vector<float>& markers) {
    ASSERT_EQ(r->kind, Object::Record);
    EXPECT_EQ(r->type, &bodyType);
    ASSERT_EQ(r->items.size(), 9u);
    EXPECT_EQ(r->items[0]->i, id);
    const float f = static_cast<float>(id);
    const float pose[7] = {f + 0.5f, f + 1, f + 1.5f, 0.25f, 0.5f, 0.75f, f};
    for (int v = 0; v < 7; ++v)
        EXPECT_EQ(r->items[static_cast<size_t>(v) + 1]->f, pose[v]) << "field " << v + 1;
    const Object* m = r->items[8];
    ASSERT_EQ(m->items.size(), markers.size() / 3);
    for (size_t k = 0; k < m->items.size(); ++k)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(m->items[k]->items[c]->f, markers[k * 3 + c]);
}

TEST_F(PackedRecordMaker, EachRangeOfBodiesHasItsOwnFieldsAndMarkers) {
    const Packed p = Sample();
    struct Case {
        int first, count;
        std::vector<Body> expected;
    };
    const Case cases[] = {
        {0, 2, {{1, {1, 2, 3, 4, 5, 6}}, {2, {}}}},
        {2, 2, {{10, {}}, {11, {7, 8, 9}}}},
        {3, 1, {{11, {7, 8, 9}}}},
        {1, 3, {{2, {}}, {10, {}}, {11, {7, 8, 9}}}},
        {4, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << ", count " << c.count);
        Object* made = Bodies(p, c.first, c.count);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->items.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            ExpectBody(made->items[i], c.expected[i].id, c.expected[i].markers);
        Release(made);
    }
    Object* labeled = Labeled(p);
    ASSERT_NE(labeled, nullptr);
    ASSERT_EQ(labeled->items.size(), 3u);
    const Object* last = labeled->items[2];
    EXPECT_EQ(last->type, &markerType);
    EXPECT_EQ(last->items[0]->i, 42);
    EXPECT_EQ(last->items[1]->f, 2.25);
    EXPECT_EQ(last->items[3]->f, -2.0);
    Release(labeled);
}

TEST_F(PackedRecordMaker, AFailureAtAnyStepReleasesEverythingMade) {
    const Packed p = Sample();
    for (bool bodies : {true, false}) {
        int step = 0;
        for (;; ++step) {
            rt = Runtime{};
            rt.failAt = step;
            Object* made = bodies ? Bodies(p, 0, 4) : Labeled(p);
            if (made != nullptr) {  // the run-time did not fail: every step was passed
                Release(made);
                break;
            }
            EXPECT_EQ(rt.live, 0) << (bodies ? "bodies" : "labeled") << ", failing at step "
                                  << step;
        }
        EXPECT_GT(step, bodies ? 40 : 15) << "every step was tried";
    }
}

TEST_F(PackedRecordMaker, BytesThatAreNoPackedFrameMakeNothing) {
    const Packed p = Sample();
    // Every length short of the whole frame: the counts promise more than there is.
    for (size_t bytes = 0; bytes < p.bytes.size(); ++bytes) {
        EXPECT_TRUE(NoFrame(Bodies(p, 0, 4, static_cast<int>(bytes)))) << bytes;
        EXPECT_TRUE(NoFrame(Labeled(p, static_cast<int>(bytes)))) << bytes;
    }
    // Ranges outside the frame's bodies.
    for (auto range : {std::pair<int, int>{-1, 1}, {0, 5}, {5, 0}, {3, 2}, {0, -1}})
        EXPECT_TRUE(NoFrame(Bodies(p, range.first, range.second)))
            << range.first << ", " << range.second;
    // A marker count below 0, or more markers counted than the frame holds.
    const size_t countsAt =
        sizeof(sPackedFrameHead) + sizeof(sPackedSkeleton) + sizeof(sPackedBody) * 4;
    for (int bad : {-1, 2}) {
        Packed broken = p;
        std::memcpy(broken.bytes.data() + countsAt + sizeof(int) * 1, &bad, sizeof bad);
        EXPECT_TRUE(NoFrame(Bodies(broken, 0, 4))) << bad;
        EXPECT_TRUE(NoFrame(Bodies(broken, 2, 2))) << bad << ", a range after the bad count";
    }
    Packed negative = p;
    const int minus = -3;
    std::memcpy(negative.bytes.data() + offsetof(sPackedFrameHead, labeledMarkerCount), &minus,
                sizeof minus);
    EXPECT_TRUE(NoFrame(Labeled(negative)));
    // No run-time functions, or not all of them: nothing to hand back with.
    sPackedRecordMaker partial = kMaker;
    partial.newRecord = nullptr;
    EXPECT_EQ(
        PalluxClient_MakePackedBodies(&partial, p.bytes.data(), static_cast<int>(p.bytes.size()), 0,
                                      1, &bodyType, &notAFrame),
        nullptr);
    EXPECT_EQ(
        PalluxClient_MakePackedLabeledMarkers(
            nullptr, p.bytes.data(), static_cast<int>(p.bytes.size()), &markerType, &notAFrame),
        nullptr);
    EXPECT_EQ(rt.made, 0) << "nothing is made from bytes that are not a packed frame";
}

}  // namespace
