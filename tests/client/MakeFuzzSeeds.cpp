// Writes the seed inputs of the decoder fuzz targets (fuzz/seeds/) with the tests' encoder:
//   pallux-fuzz-seeds <fuzz/seeds folder>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/client/FuzzInput.h"
#include "tests/client/WireWriter.h"

using namespace ostra::client;

namespace {

// One chunk before serialising. The payload must already be encoded; the version only goes into
// the chunk's header, and nothing checks that the two agree.
struct Chunk {
    Version version;
    std::vector<char> payload;
    bool clearFirst = false;
};

// Joins the chunks in order into one input and replaces the file at the path. False means it could
// not be opened, fully written or closed; fopen creates no folders, so a missing one ends here
// too.
bool Write(const std::string& path, const std::vector<Chunk>& chunks) {
    std::vector<char> input;
    for (const Chunk& chunk : chunks) {
        AppendFuzzChunk(input, chunk.version.major, chunk.version.minor, chunk.payload,
                        chunk.clearFirst);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(input.data(), 1, input.size(), file) == input.size();
    // fclose comes first in the expression so that the file is closed even after a short write. It
    // also flushes what is still buffered, so its failure counts as a failed write.
    return std::fclose(file) == 0 && written;
}

// Replaces the full frame's skeletons with a single one of id 1, so successive frames change the
// segment count of the same skeleton.
TestFrame SkeletonFrame(int segments) {
    TestFrame frame = MakeFullFrame(segments);
    frame.skeletons = {MakeSkeleton(1, segments, 1)};
    return frame;
}

// A frame as large as a datagram takes: as many 21-segment skeletons (one marker on each
// segment) as fit, or 600 rigid bodies of three markers.
TestFrame FullSkeletonFrame() {
    TestFrame frame;
    frame.frameNumber = 1000;
    // 51 skeletons of 21 segments make 1071 segments in one frame; main checks that the encoded
    // size still fits a chunk.
    for (int32_t id = 1; id <= 51; ++id)
        frame.skeletons.push_back(MakeSkeleton(id, 21, 1));
    frame.labeled.push_back({1, 0.5f, 0.5f, 0.5f, 1u});
    return frame;
}

TestFrame ManyBodiesFrame() {
    TestFrame frame;
    frame.frameNumber = 2000;
    for (int32_t id = 1; id <= 600; ++id)
        frame.bodies.push_back(MakeBody(id, 3, static_cast<float>(id)));
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <fuzz/seeds folder>\n", argv[0]);
        return 2;
    }
    const std::string frames = std::string(argv[1]) + "/decode_frame/";
    const std::string defs = std::string(argv[1]) + "/decode_descriptions/";
    // The results are gathered with &=, which does not short-circuit: after one failed file the
    // others are still written, and the exit code reports the failure at the end.
    bool ok = true;
    for (Version v : {Version{1, 0}, Version{2, 0}, Version{2, 1}, Version{2, 3}}) {
        const std::string name = std::to_string(v.major) + "_" + std::to_string(v.minor);
        ok &= Write(frames + "full_" + name, {{v, EncodeFrame(MakeFullFrame(1), v)}});
    }
    // One engine through growing and shrinking skeletons, then an older server.
    ok &= Write(frames + "sequence", {{{2, 3}, EncodeFrame(SkeletonFrame(3), {2, 3})},
                                      {{2, 3}, EncodeFrame(SkeletonFrame(5), {2, 3})},
                                      {{2, 3}, EncodeFrame(SkeletonFrame(2), {2, 3})},
                                      {{1, 0}, EncodeFrame(MakeFullFrame(4), {1, 0})}});
    // The largest frames, then a small one into the same record, cleared and not.
    const std::vector<char> skeletons = EncodeFrame(FullSkeletonFrame(), {2, 3});
    const std::vector<char> bodies = EncodeFrame(ManyBodiesFrame(), {2, 3});
    // AppendFuzzChunk would cut a longer payload at 65535 bytes without a word, leaving a
    // truncated frame as the seed, so the size is checked before these two are written.
    if (skeletons.size() > 0xFFFF || bodies.size() > 0xFFFF) {
        std::fprintf(stderr, "a seed frame does not fit one datagram\n");
        return 1;
    }
    ok &= Write(frames + "full_skeletons_2_3", {{{2, 3}, skeletons}});
    // The flag sits on the middle chunk, so the record is cleared between the 600 bodies and the
    // small frame. The last 600 bodies then go into the small frame's record without clearing.
    ok &= Write(frames + "bodies_600_2_3", {{{2, 3}, bodies},
                                            {{2, 3}, EncodeFrame(SkeletonFrame(2), {2, 3}), true},
                                            {{2, 3}, bodies}});

    for (Version v : {Version{1, 0}, Version{2, 0}}) {
        ok &= Write(defs + "full_" + std::to_string(v.major), {{v, EncodeFullDefinitions(v)}});
    }
    WireWriter unknown;
    // The payload starts with 3 but holds one body definition and ends right after the 9. The
    // complete definitions follow as a second chunk, through the same engine.
    unknown.I32(3);
    PutRigidBodyDef(unknown, MakeBodyDef(1), {2, 0});
    unknown.I32(9);
    ok &= Write(defs + "unknown_then_full",
                {{{2, 0}, unknown.Bytes()}, {{2, 0}, EncodeFullDefinitions({2, 0})}});
    if (!ok) {
        std::fprintf(stderr, "could not write the seeds under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
