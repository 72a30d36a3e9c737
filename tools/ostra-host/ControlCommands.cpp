// Acting on the panel's controls as a user does, and reading them.
//   type ID TEXT   click ID   choose ID INDEX|ENTRY   spin ID VALUE   show ID   messages
// An ID is a control's number or its name in plugin/PanelResource.h (IDC_CONNECT).
#include "host/CustomControls.h"
#include "host/standin/ui/StandinUI.h"
#include "platform/ui/WinUser.h"
#include "tools/ostra-host/Commands.h"
#include "tools/ostra-host/Session.h"

namespace ostra::hostapp {

namespace {

// Filled by FindControl; after it returns true, panel and window are both non-null.
struct Control {
    HWND panel = nullptr;
    HWND window = nullptr;
    int id = 0;
};

// The word is parsed before the panel is looked up, so a malformed id is reported as such even
// while the panel is closed. False means that the command itself fails, unlike a control that
// refuses an action.
bool FindControl(Session& session, const std::string& word, Control* c, std::string* error) {
    int id = 0;
    if (!ParseControlId(word, &id, error)) {
        return false;
    }
    c->panel = session.Panel();
    if (c->panel == nullptr) {
        *error = "the panel is not open";
        return false;
    }
    c->id = id;
    c->window = GetDlgItem(c->panel, c->id);
    if (c->window == nullptr) {
        *error = "unknown control " + word;
        return false;
    }
    return true;
}

std::string ClassOf(HWND w) {
    // Zero-filled, so the result is an empty string if no name is written; a class name longer
    // than 63 characters is cut.
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

// The kind of control, as the panel's description names them.
std::string KindOf(HWND w) {
    const std::string cls = ClassOf(w);
    const UINT style = static_cast<UINT>(GetWindowLongA(w, GWL_STYLE));
    // Show compares the returned strings to decide which fields to print, so a kind renamed here
    // must be renamed there too.
    if (cls == "Button") {
        // The button type is a number in the low bits, not a set of flags, so it is masked and
        // compared whole. Testing for BS_AUTOCHECKBOX (3) bit by bit would also match BS_GROUPBOX
        // (7). BS_PUSHLIKE is a separate flag outside the mask.
        switch (style & BS_TYPEMASK) {
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
            case BS_3STATE:
            case BS_AUTO3STATE:
                return (style & BS_PUSHLIKE) ? "push-like check box" : "check box";
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON:
                return "radio";
            case BS_GROUPBOX:
                return "group box";
            default:
                return "push button";
        }
    }
    if (cls == "Static") {
        return "label";
    }
    if (cls == "Edit") {
        return "edit";
    }
    if (cls == "ComboBox") {
        // The two low bits hold the combo style as a number: CBS_DROPDOWNLIST is 3, while
        // CBS_SIMPLE (1) and CBS_DROPDOWN (2) both give "combo box".
        return (style & 0x3) == CBS_DROPDOWNLIST ? "drop-down list" : "combo box";
    }
    if (cls == CUSTEDIT_CLASS) {
        return "custom edit";
    }
    if (cls == SPINNER_CLASS) {
        return "spinner";
    }
    return cls;
}

// A person's action did nothing: the control was there but would not take it.
void NothingHappened(Session& session, const char* action, const Control& c) {
    // The order decides the reason given: a control that is both hidden and disabled is reported
    // as hidden.
    const char* why = !ostra::standin::Shown(c.panel, c.id)     ? "it is hidden"
                      : !ostra::standin::Enabled(c.panel, c.id) ? "it is disabled"
                                                                : "it does not take that";
    session.Note(std::string(action) + " on control " + std::to_string(c.id) +
                 " did nothing: " + why);
}

// A refusal by the control leaves a note and the command still succeeds, so a script goes on after
// it as a user would. Click, Choose and Spin follow the same rule.
bool Type(Session& session, const Args& args, std::string* error) {
    Control c;
    if (!FindControl(session, args[0], &c, error)) {
        return false;
    }
    if (!ostra::standin::Type(c.panel, c.id, args[1].c_str())) {
        NothingHappened(session, "typing", c);
    }
    return true;
}

bool Click(Session& session, const Args& args, std::string* error) {
    Control c;
    if (!FindControl(session, args[0], &c, error)) {
        return false;
    }
    if (!ostra::standin::Click(c.panel, c.id)) {
        NothingHappened(session, "a click", c);
    }
    return true;
}

// Takes the word as an index first and as an entry's text second. With three entries, "2" picks
// the third; "7" is out of range and is then looked for as an entry reading "7".
bool Choose(Session& session, const Args& args, std::string* error) {
    Control c;
    if (!FindControl(session, args[0], &c, error)) {
        return false;
    }
    const std::vector<std::string> entries = ostra::standin::Entries(c.panel, c.id);
    long long index = -1;
    std::string ignored;
    // The message goes to `ignored` because a failure here just means that the word has to be
    // matched as text. For an empty list the maximum is -1, so no index can pass.
    if (!ParseInt(args[1], "an entry", 0, static_cast<long long>(entries.size()) - 1, &index,
                  &ignored)) {
        index = -1;
        // The loop runs to the end, so the last of several entries with the same text is chosen.
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == args[1]) {
                index = static_cast<long long>(i);
            }
        }
    }
    if (index < 0) {
        *error = "control " + args[0] + " has no entry \"" + args[1] + "\"";
        return false;
    }
    if (!ostra::standin::Choose(c.panel, c.id, static_cast<int>(index))) {
        NothingHappened(session, "choosing", c);
    }
    return true;
}

bool Spin(Session& session, const Args& args, std::string* error) {
    Control c;
    double value = 0;
    if (!FindControl(session, args[0], &c, error) ||
        !ParseNumber(args[1], "a spinner value", &value, error)) {
        return false;
    }
    // A control of another class is a mistake in the script, so it fails the command instead of
    // leaving a note.
    if (ClassOf(c.window) != SPINNER_CLASS) {
        *error = "control " + args[0] + " is not a spinner";
        return false;
    }
    if (!ostra::standin::SpinTo(c.panel, c.id, value)) {
        NothingHappened(session, "turning the spinner", c);
    }
    return true;
}

bool Show(Session& session, const Args& args, std::string* error) {
    Control c;
    if (!FindControl(session, args[0], &c, error)) {
        return false;
    }
    const std::string kind = KindOf(c.window);
    JsonObject o;
    o.Int("id", c.id).String("kind", kind);
    const bool isButton = kind == "check box" || kind == "push-like check box" || kind == "radio";
    const bool isList = kind == "drop-down list" || kind == "combo box";
    // Spinners report a value and lists report their entries and selection, so the plain text is
    // left out for both.
    if (kind != "spinner" && !isList) {
        o.String("text", ostra::standin::Text(c.panel, c.id));
    }
    if (isButton) {
        o.Bool("checked", ostra::standin::Checked(c.panel, c.id));
    }
    o.Bool("enabled", ostra::standin::Enabled(c.panel, c.id));
    o.Bool("visible", ostra::standin::Shown(c.panel, c.id));
    if (kind == "spinner") {
        // GetISpinner hands out an interface that has to be given back with ReleaseISpinner once
        // the value is read. If it returns null, the "value" field is missing from the output.
        if (ISpinnerControl* spinner = GetISpinner(c.window)) {
            o.Number("value", spinner->GetFloat());
            ReleaseISpinner(spinner);
        }
    }
    if (isList) {
        o.Strings("entries", ostra::standin::Entries(c.panel, c.id));
        o.Int("selection", ostra::standin::Selection(c.panel, c.id));
    }
    const std::string tooltip = ostra::standin::Tooltip(c.panel, c.id);
    if (!tooltip.empty()) {
        o.String("tooltip", tooltip);
    }
    session.Print(o);
    return true;
}

bool Messages(Session& session, const Args&, std::string*) {
    // Polled before the records are fetched, so a box that the poll brings up is part of this
    // report.
    session.Poll();
    const std::vector<ostra::standin::MessageBoxRecord> boxes = ostra::standin::MessageBoxes();
    // Starts at the first box not yet reported. With three boxes on record and a start of 1, boxes
    // 1 and 2 are printed and 3 is marked, which is where the next report begins.
    for (size_t i = session.TakeMessagesFrom(); i < boxes.size(); ++i) {
        const auto& b = boxes[i];
        session.Print(JsonObject()
                          .String("text", b.text)
                          .String("title", b.title)
                          .Int("style", b.style)
                          .String("owner", session.OwnerName(b.owner)));
    }
    session.MarkMessagesReported(boxes.size());
    return true;
}

}  // namespace

// The functions above index args without checking its size, so the minimum counts given here must
// cover the highest index used: Type reads args[1] and therefore needs 2.
void AddControlCommands(std::vector<Command>& table) {
    table.push_back({"type", "ID TEXT", 2, 2, Type});
    table.push_back({"click", "ID", 1, 1, Click});
    table.push_back({"choose", "ID INDEX|ENTRY", 2, 2, Choose});
    table.push_back({"spin", "ID VALUE", 2, 2, Spin});
    table.push_back({"show", "ID", 1, 1, Show});
    table.push_back({"messages", "", 0, 0, Messages});
}

}  // namespace ostra::hostapp
