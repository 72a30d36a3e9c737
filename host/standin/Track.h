// Track: one animatable value of a stand-in node (a Biped bone's position or rotation, a plain
// node's transform).
//
// Setting a value:
// - as a key (key flag 1, or animate mode on): the value becomes the key at that time, one key
//   per time, a later set at the same time replacing it;
// - otherwise, on a track with no keys: the value becomes the track's static value;
// - otherwise, when a key lies at that time: the value replaces that key;
// - otherwise: the value holds at that time until the scene's time changes (the keys at other
//   times never change), as an edit that was never keyed.
// A key holds exactly the value it was given.
//
// Reading at a time: a held value at exactly that time; else the static value when there are
// no keys; else a key's value exactly at its time, the first key's before the first key, the
// last key's after the last, and between two keys a blend: linear for positions, spherical
// (shorter arc, normalised) for rotations, linear per element for transforms.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/HostTime.h"
#include "host/Matrix3.h"
#include "host/Point3.h"
#include "host/Quat.h"
#include "host/standin/RotationMath.h"

namespace ostra::standin {

inline Point3 Blend(const Point3& a, const Point3& b, double f) {
    return Point3(static_cast<float>(a.x + (b.x - a.x) * f),
                  static_cast<float>(a.y + (b.y - a.y) * f),
                  static_cast<float>(a.z + (b.z - a.z) * f));
}

inline Quat Blend(const Quat& a, const Quat& b, double f) {
    return Slerp(a, b, f);
}

inline Matrix3 Blend(const Matrix3& a, const Matrix3& b, double f) {
    Matrix3 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = static_cast<float>(a.m[i][j] + (b.m[i][j] - a.m[i][j]) * f);
        }
    }
    return r;
}

template <class T>
class Track {
public:
    struct Key {
        TimeTicks time;
        T value;
    };

    // A track starts with a static value, or with none (a Biped bone whose position follows
    // its parent until it is first placed).
    explicit Track(const T& initial, bool hasValue = true)
        : static_(initial), hasValue_(hasValue) {}

    bool HasValue() const { return hasValue_; }
    const std::vector<Key>& Keys() const { return keys_; }

    // epoch identifies the scene's current time; a held value lasts while it is the same.
    void Set(TimeTicks t, const T& v, bool key, uint64_t epoch) {
        hasValue_ = true;
        auto it = Find(t);
        const bool keyAtT = it != keys_.end() && it->time == t;
        if (key || keyAtT) {
            if (keyAtT) {
                it->value = v;
            } else {
                keys_.insert(it, Key{t, v});
            }
            if (held_ && heldTime_ == t) {
                held_ = false;
            }
        } else if (keys_.empty()) {
            static_ = v;
        } else {
            held_ = true;
            heldTime_ = t;
            heldEpoch_ = epoch;
            heldValue_ = v;
        }
    }

    T Get(TimeTicks t, uint64_t epoch) const {
        if (held_ && heldTime_ == t && heldEpoch_ == epoch) {
            return heldValue_;
        }
        if (keys_.empty()) {
            return static_;
        }
        auto it = Find(t);
        if (it == keys_.end()) {
            return keys_.back().value;
        }
        if (it->time == t || it == keys_.begin()) {
            return it->value;
        }
        const Key& a = *(it - 1);
        const Key& b = *it;
        const double f = (static_cast<double>(t) - a.time) / (static_cast<double>(b.time) - a.time);
        return Blend(a.value, b.value, f);
    }

private:
    // The first key at or after t.
    typename std::vector<Key>::iterator Find(TimeTicks t) {
        return std::lower_bound(keys_.begin(), keys_.end(), t,
                                [](const Key& k, TimeTicks time) { return k.time < time; });
    }
    typename std::vector<Key>::const_iterator Find(TimeTicks t) const {
        return std::lower_bound(keys_.begin(), keys_.end(), t,
                                [](const Key& k, TimeTicks time) { return k.time < time; });
    }

    T static_;
    bool hasValue_;
    std::vector<Key> keys_;
    bool held_ = false;
    TimeTicks heldTime_ = 0;
    uint64_t heldEpoch_ = 0;
    T heldValue_{};
};

}  // namespace ostra::standin
