// The host's base classes of a plug-in: the class descriptor (ClassDesc) through which the host
// lists a class and obtains its object, and the utility object (UtilityObj) that the host opens
// and closes in its utility panel. Both live on the host's heap (MaxHeapOperators). Operations
// a plug-in class does not override keep the base behaviour given here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "host/ClassIdent.h"
#include "host/HostExport.h"
#include "platform/ui/WinTypes.h"

class IHostApp;
class IUtilityPanel;

// The kind of plug-in a class is.
typedef std::uint32_t SuperClassIdent;
constexpr SuperClassIdent kUtilitySuperClass = 0x1020;

// Objects of host classes are allocated and freed by the host's heap operators, so that an
// object made in one module can be freed by another.
class OSTRA_HOST_API MaxHeapOperators {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void* operator new[](std::size_t size) { return ::operator new[](size); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* p) noexcept { ::operator delete(p); }
    static void operator delete[](void* p) noexcept { ::operator delete[](p); }
    static void operator delete(void*, void*) noexcept {}
};

class OSTRA_HOST_API ClassDesc : public MaxHeapOperators {
public:
    // A descriptor can be constant-initialised: it exists before any code of its module runs.
    constexpr ClassDesc() noexcept = default;
    virtual ~ClassDesc() = default;

    // ---- What every class answers, in the order of the descriptor's slots ----
    // 1 when the class is offered to the user.
    virtual int IsPublic() = 0;
    // The class's object; `loading` is set while a scene is being loaded.
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual const char* ClassName() = 0;
    virtual SuperClassIdent SuperClassID() = 0;
    virtual ClassIdent ClassID() = 0;
    // The group the class is listed in; "" for none.
    virtual const char* Category() = 0;

    // ---- With the base behaviour ----
    virtual BOOL OkToCreate(IHostApp*) { return TRUE; }
    // A name that does not change with the language; none by default.
    virtual const char* InternalName() { return nullptr; }
};

class OSTRA_HOST_API UtilityObj : public MaxHeapOperators {
public:
    virtual ~UtilityObj() = default;

    // The user opens the utility: the host's main interface and its utility panel.
    virtual void BeginEditParams(IHostApp* host, IUtilityPanel* utilityPanel) = 0;
    // The utility is closed in the host's utility panel.
    virtual void EndEditParams(IHostApp* host, IUtilityPanel* utilityPanel) = 0;
    // The scene's selection changed while the utility is open; nothing by default.
    virtual void SelectionSetChanged(IHostApp*, IUtilityPanel*) {}
    // The host is done with the object it was given.
    virtual void DeleteThis() = 0;
    // A start-up parameter given to the host; nothing by default.
    virtual void SetStartupParam(const char*) {}
};
