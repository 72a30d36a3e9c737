/*
 * Holds three fixed skeleton tables and picks one by application and toe option. A segment's place
 * in its table is its index in the stream, and the parent fields refer to those indices, so
 * inserting or moving a row means renumbering the parents after it. In each table a parent stands
 * before its children.
 */
#include "tools/pallux-sim/SegmentLayout.h"

namespace ostra::sim {
namespace {

// Without end sites, index and joint are the same number in every row here.
const std::vector<SegmentTemplate> kHalden = {
    {"Hips", 0, false, -1},     {"Spine", 1, false, 0},      {"Chest", 2, false, 1},
    {"Neck", 3, false, 2},      {"Head", 4, false, 3},       {"LShoulder", 5, false, 2},
    {"LUpperArm", 6, false, 5}, {"LForeArm", 7, false, 6},   {"LHand", 8, false, 7},
    {"RShoulder", 9, false, 2}, {"RUpperArm", 10, false, 9}, {"RForeArm", 11, false, 10},
    {"RHand", 12, false, 11},   {"LThigh", 13, false, 0},    {"LShin", 14, false, 13},
    {"LFoot", 15, false, 14},   {"LToe", 16, false, 15},     {"RThigh", 17, false, 0},
    {"RShin", 18, false, 17},   {"RFoot", 19, false, 18},    {"RToe", 20, false, 19},
};

// End sites shift the indices away from the joints: LHandEnd follows joint 8, but its parent is 9,
// the index of LHand. Joints 16 and 20 have no row.
const std::vector<SegmentTemplate> kOstra = {
    {"Hip", 0, false, -1},      {"Ab", 1, false, 0},        {"Chest", 2, false, 1},
    {"Neck", 3, false, 2},      {"Head", 4, false, 3},      {"HeadEnd", 4, true, 4},
    {"LShoulder", 5, false, 2}, {"LUArm", 6, false, 6},     {"LFArm", 7, false, 7},
    {"LHand", 8, false, 8},     {"LHandEnd", 8, true, 9},   {"RShoulder", 9, false, 2},
    {"RUArm", 10, false, 11},   {"RFArm", 11, false, 12},   {"RHand", 12, false, 13},
    {"RHandEnd", 12, true, 14}, {"LThigh", 13, false, 0},   {"LShin", 14, false, 16},
    {"LFoot", 15, false, 17},   {"LFootEnd", 15, true, 18}, {"RThigh", 17, false, 0},
    {"RShin", 18, false, 20},   {"RFoot", 19, false, 21},   {"RFootEnd", 19, true, 22},
};

// The toe rows push the right leg down by one: RThigh is at index 21 here and at 20 in kOstra.
const std::vector<SegmentTemplate> kOstraToes = {
    {"Hip", 0, false, -1},      {"Ab", 1, false, 0},       {"Chest", 2, false, 1},
    {"Neck", 3, false, 2},      {"Head", 4, false, 3},     {"HeadEnd", 4, true, 4},
    {"LShoulder", 5, false, 2}, {"LUArm", 6, false, 6},    {"LFArm", 7, false, 7},
    {"LHand", 8, false, 8},     {"LHandEnd", 8, true, 9},  {"RShoulder", 9, false, 2},
    {"RUArm", 10, false, 11},   {"RFArm", 11, false, 12},  {"RHand", 12, false, 13},
    {"RHandEnd", 12, true, 14}, {"LThigh", 13, false, 0},  {"LShin", 14, false, 16},
    {"LFoot", 15, false, 17},   {"LToe", 16, false, 18},   {"LToeEnd", 16, true, 19},
    {"RThigh", 17, false, 0},   {"RShin", 18, false, 21},  {"RFoot", 19, false, 22},
    {"RToe", 20, false, 23},    {"RToeEnd", 20, true, 24},
};

}  // namespace

// The reference is to a table that lives as long as the program. toes has no effect for Halden,
// whose table has the toe joints in any case.
const std::vector<SegmentTemplate>& SegmentLayout(App app, bool toes) {
    if (app == App::Halden) {
        return kHalden;
    }
    return toes ? kOstraToes : kOstra;
}

}  // namespace ostra::sim
