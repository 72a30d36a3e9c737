// The live and recorded layouts of the pose table, its limits, and the bounds of the pose records
// a figure is applied from.
#include <climits>
#include <vector>

#include "RetargetFixture.h"
#include "retarget/PoseRecords.h"

using namespace ostra::retarget;

namespace {

// Fills the pose table from hand-built frames or record arrays and reads the ids back in table
// order, so an id shows which skeleton, rigid body or background record sits in each entry. The
// fixture first writes a background over the full capacity; a shorter load lowers the count but
// leaves entries it does not write as they were, which shows what was not copied. The last test
// checks similar bounds on a block of records, without the table.
class PoseTableTest : public RetargetTest {
protected:
    void SetUp() override {
        RetargetTest::SetUp();
        // A background that tells untouched entries apart.
        const std::vector<sRigidBodySample> background = Numbered(-2000, kPoseTableCapacity);
        LoadPoseFromRecords(0, kPoseTableCapacity, background.data());
    }

    // Adds a skeleton of n segments numbered base + i; the frame points into storage.
    void AddSkeleton(sFrameOfMocapData& frame, int base, int n) {
        storage.push_back(Numbered(base, n));
        sSkeletonSample& s = frame.skeletons[frame.skeletonCount++];
        s.id = base;
        s.rigidBodyCount = n;
        s.rigidBodies = storage.back().data();
    }
    void AddRigidBodies(sFrameOfMocapData& frame, int base, int n) {
        for (int i = 0; i < n; ++i) {
            frame.rigidBodies[frame.rigidBodyCount++] = Record(base + i, 0, 0, 0);
        }
    }

    // Owns the segments the frames' skeletons point to, so it must outlive the load calls. When
    // the outer vector grows it moves the inner ones, whose buffers stay put, so pointers set by
    // earlier AddSkeleton calls remain valid.
    std::vector<std::vector<sRigidBodySample>> storage;
};

std::vector<int> Range(int base, int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(base + i);
    }
    return v;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PoseTableTest, HaldenSkeletonThenRigidBodies) {
    auto frame = NewFrame();
    AddSkeleton(*frame, 100, 21);
    AddRigidBodies(*frame, 500, 3);
    EXPECT_EQ(LoadPoseFromFrame(1, frame.get()), 24);
    EXPECT_EQ(TableIds(), Concat(Range(100, 21), Range(500, 3)));
}

TEST_F(PoseTableTest, OstraShortBlockKeepsItsTailAndRigidBodiesFollowTheStride) {
    auto frame = NewFrame();
    AddSkeleton(*frame, 100, 24);
    AddRigidBodies(*frame, 500, 2);
    // The skeleton takes a full stride of 26 although it has 24 segments, so the bodies land in
    // entries 26 and 27 and the count is 26 + 2.
    EXPECT_EQ(LoadPoseFromFrame(0, frame.get()), 28);
    // Entries 24 and 25 still hold the background.
    EXPECT_EQ(TableIds(), Concat(Concat(Range(100, 24), Range(-2000 + 24, 2)), Range(500, 2)));
}

TEST_F(PoseTableTest, LongSkeletonContributesOneStride) {
    for (int isHalden : {1, 0}) {
        const int stride = isHalden ? 21 : 26;
        auto frame = NewFrame();
        AddSkeleton(*frame, 100, 30);
        AddRigidBodies(*frame, 500, 1);
        EXPECT_EQ(LoadPoseFromFrame(isHalden, frame.get()), stride + 1);
        EXPECT_EQ(TableIds(), Concat(Range(100, stride), Range(500, 1))) << isHalden;
    }
}

TEST_F(PoseTableTest, FramesAreCutAtOneThousandEntries) {
    struct Case {
        int isHalden, skeletons, blocks, stride;
    };
    // 48 * 21 = 1008 and 39 * 26 = 1014 both pass 1000, so the last skeleton is dropped whole
    // rather than split. The rigid bodies then fill what is left: 13 of 20 after 987 entries, 12
    // of 20 after 988.
    for (const Case& c : {Case{1, 48, 47, 21}, Case{0, 39, 38, 26}}) {
        auto frame = NewFrame();
        for (int i = 0; i < c.skeletons; ++i) {
            AddSkeleton(*frame, 10000 * (i + 1), c.stride);
        }
        AddRigidBodies(*frame, 500, 20);
        EXPECT_EQ(LoadPoseFromFrame(c.isHalden, frame.get()), kPoseTableCapacity);
        const std::vector<int> ids = TableIds();
        const int skeletonEntries = c.blocks * c.stride;  // 987 or 988
        EXPECT_EQ(ids[static_cast<size_t>(skeletonEntries - 1)], 10000 * c.blocks + c.stride - 1);
        EXPECT_EQ(std::vector<int>(ids.begin() + skeletonEntries, ids.end()),
                  Range(500, kPoseTableCapacity - skeletonEntries));
    }
}

TEST_F(PoseTableTest, RecordsAreCopiedAsGivenUpToTheCapacity) {
    const std::vector<sRigidBodySample> many = Numbered(0, 1200);
    LoadPoseFromRecords(1, 1200, many.data());
    EXPECT_EQ(PoseTable.Count(), 1000);
    EXPECT_EQ(TableIds(), Range(0, 1000));
    // The layout flag does not space out plain records: ids 7 to 11 fill entries 0 to 4.
    LoadPoseFromRecords(0, 5, many.data() + 7);
    EXPECT_EQ(TableIds(), Range(7, 5));
    LoadPoseFromRecords(0, -1, many.data());
    EXPECT_EQ(PoseTable.Count(), 0);
}

TEST_F(PoseTableTest, MalformedCountsCopyNothingForThatPart) {
    auto frame = NewFrame();
    AddSkeleton(*frame, 100, 21);
    frame->skeletons[0].rigidBodyCount = -4;
    AddSkeleton(*frame, 200, 21);
    frame->skeletons[1].rigidBodies = nullptr;
    frame->rigidBodyCount = -1;
    // Both skeletons still take up their strides, 2 * 21 = 42, so background ids -2000 to -1959
    // show through; the negative rigid body count adds nothing.
    EXPECT_EQ(LoadPoseFromFrame(1, frame.get()), 42);
    EXPECT_EQ(TableIds(), Range(-2000, 42));
    // A null frame leaves the count alone, and the call returns it.
    EXPECT_EQ(LoadPoseFromFrame(1, nullptr), 42);
}

TEST_F(PoseTableTest, CopyEntriesOnlyInsideTheCount) {
    LoadPoseFromRecords(0, 42, Numbered(0, 42).data());
    sRigidBodySample out[21];
    struct Case {
        int first, n;
        bool ok;
    };
    // With 42 entries, 21 + 21 just fits and 22 + 21 does not. The INT_MAX case needs a bounds
    // check that does not compute first + n, which would overflow int.
    const Case cases[] = {{21, 21, true}, {22, 21, false}, {0, 0, true},         {41, 1, true},
                          {42, 1, false}, {-1, 1, false},  {INT_MAX, 21, false}, {0, -1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(PoseTable.CopyEntries(c.first, c.n, out), c.ok) << c.first << " " << c.n;
    }
    ASSERT_TRUE(PoseTable.CopyEntries(21, 21, out));
    EXPECT_EQ(out[0].id, 21);
    EXPECT_EQ(out[20].id, 41);
}

// The records a key pass hands over answer for entries first to first + count - 1 only, as the
// table answers for entries below its count.
TEST(PoseRecords, ABlockIsGivenOnlyWhenItLiesWhollyInside) {
    const std::vector<sRigidBodySample> records = Numbered(21, 21);
    const PoseRecords pose{records.data(), 21, 21};
    struct Case {
        int index, n;
        int firstId;  // -1: none
    };
    // The block covers entries 21 to 41. An empty request at index 0 gives none, because 0 lies
    // below the first entry, whereas the table accepts the same request.
    const Case cases[] = {{21, 21, 21}, {22, 21, -1}, {20, 1, -1},       {41, 1, 41},
                          {42, 1, -1},  {-1, 1, -1},  {INT_MAX, 21, -1}, {21, -1, -1},
                          {30, 5, 30},  {0, 0, -1},   {INT_MIN, 1, -1}};
    for (const Case& c : cases) {
        const sRigidBodySample* block = pose.Block(c.index, c.n);
        EXPECT_EQ(block ? block->id : -1, c.firstId) << c.index << " " << c.n;
    }
    EXPECT_EQ(PoseRecords{}.Block(0, 0), nullptr);
    EXPECT_EQ((PoseRecords{nullptr, 0, 5}).Block(0, 1), nullptr);
}

}  // namespace
