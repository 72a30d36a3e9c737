// Two numberings on one source port, told apart by the model definitions: frames as the
// stream session places them, matching the models or not.
#include <gtest/gtest.h>

#include <string>

#include "client/NumberingModels.h"

namespace {

using ostra::client::NumberingModels;
using ostra::client::StreamSession;

// Frames in the order given: 'A' a frame of numbering 1 matching the models, 'a' one that
// does not, 'B'/'b' the same for numbering 2, '-' a frame of numbering 1 with numbering 2
// gone (silent for longer than a busy computer holds a stream back). Returns, per frame, 'd'
// delivered or 'x' dropped.
std::string Deliveries(const std::string& frames) {
    NumberingModels models;
    std::string out;
    for (char f : frames) {
        const bool first = f == 'A' || f == 'a' || f == '-';
        StreamSession::Belongs b;
        b.id = first ? 1 : 2;
        b.otherId = first ? 2 : 1;
        b.otherSilence = f == '-' ? NumberingModels::kSilenceSeconds : 0.1;
        out += models.IsOthers(b, f == 'A' || f == 'B') ? 'x' : 'd';
    }
    return out;
}

TEST(NumberingModels, TheNumberingMatchingTheModelsIsDelivered) {
    struct Case {
        const char* name;
        const char* frames;
        const char* delivered;
    };
    const Case cases[] = {
        {"ours matches, the other's frame comes first", "bAbAbAbA", "xdxdxdxd"},
        {"ours matches, its frame first", "AbAbAb", "dxdxdx"},
        {"neither matches (models changed): one frame lost at most", "abababab", "xddddddd"},
        {"both come to match: nothing tells them apart", "aBaBABAB", "xdxddddd"},
        {"the other gone: ours delivered though its models changed", "ab-a-a-", "xdddddd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Deliveries(c.frames), c.delivered) << c.name;
}

TEST(NumberingModels, ANewNumberingIsJudgedAfresh) {
    NumberingModels models;
    auto frame = [&](uint32_t id, uint32_t other, bool matches) {
        StreamSession::Belongs b;
        b.id = id;
        b.otherId = other;
        b.otherSilence = 0.005;
        return models.IsOthers(b, matches);
    };
    EXPECT_FALSE(frame(1, 2, true));
    EXPECT_TRUE(frame(2, 1, false));
    // Ours restarted: numbering 3 in place of 1; the other's frames still the other's.
    EXPECT_FALSE(frame(3, 2, true));
    EXPECT_TRUE(frame(2, 3, false));
    // A frame of no numbering known yet is the other's if it does not match.
    EXPECT_TRUE(frame(0, 0, false));
    EXPECT_FALSE(frame(0, 0, true));
    models.Reset();
    EXPECT_FALSE(frame(0, 0, false));
}

}  // namespace
