// The host's plug-in base classes: the class descriptor through which the host lists a class
// and obtains its object, and the utility object that the host opens and closes. Both take
// their memory from the host's heap (MaxHeapOperators).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/ui/WinTypes.h"

class IHostApp;
class IUtilityPanel;

// A superclass identifier; utility plug-ins have their own.
typedef std::uint32_t SClass_ID;
constexpr SClass_ID UTILITY_CLASS_ID = 0x1020;

// A class identifier: two 32-bit words.
class Class_ID {
public:
    constexpr Class_ID() : a_(0), b_(0) {}
    constexpr Class_ID(std::uint32_t a, std::uint32_t b) : a_(a), b_(b) {}
    constexpr std::uint32_t PartA() const { return a_; }
    constexpr std::uint32_t PartB() const { return b_; }
    constexpr bool operator==(const Class_ID& o) const { return a_ == o.a_ && b_ == o.b_; }
    constexpr bool operator!=(const Class_ID& o) const { return !(*this == o); }

private:
    std::uint32_t a_, b_;
};

// Objects the host may create and free take their memory from the host's heap.
class MaxHeapOperators {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void* operator new[](std::size_t size) { return ::operator new[](size); }
    static void operator delete(void* p) noexcept { ::operator delete(p); }
    static void operator delete[](void* p) noexcept { ::operator delete[](p); }
};

class ClassDesc : public MaxHeapOperators {
public:
    constexpr ClassDesc() = default;
    virtual ~ClassDesc() = default;

    // Nonzero when the class is offered to the user.
    virtual int IsPublic() = 0;
    // The class's object; loading is nonzero while the host loads a scene.
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual const char* ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const char* Category() = 0;
};

class UtilityObj : public MaxHeapOperators {
public:
    constexpr UtilityObj() = default;
    virtual ~UtilityObj() = default;

    // The user opened the utility: the host's main interface and its utility panel.
    virtual void BeginEditParams(IHostApp* ip, IUtilityPanel* iu) = 0;
    // The utility is being closed in the host's command panel.
    virtual void EndEditParams(IHostApp* ip, IUtilityPanel* iu) = 0;
    virtual void SelectionSetChanged(IHostApp* /*ip*/, IUtilityPanel* /*iu*/) {}
    // The host is done with the object.
    virtual void DeleteThis() = 0;
    virtual void SetStartupParam(const char* /*param*/) {}
};
