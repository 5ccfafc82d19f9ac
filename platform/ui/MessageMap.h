// Static message tables: each window class lists which message or control
// notification runs which of its handlers; a class's table falls back to its
// base class's table, and what no table binds goes to the default handling.
#pragma once

#include <cstddef>

#include "platform/base/WinTypes.h"

struct tagDRAWITEMSTRUCT;

using MessageThunk = LRESULT (*)(CWnd* self, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;
    UINT code;  // notification code, for WM_COMMAND
    int id;     // control identifier, for WM_COMMAND
    MessageThunk thunk;
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
    std::size_t count;
};

namespace message_map_detail {

template <class>
struct ClassOf;
template <class T, class R, class... A>
struct ClassOf<R (T::*)(A...)> {
    using type = T;
};

template <auto pfn>
using Owner = typename ClassOf<decltype(pfn)>::type;

template <auto pfn>
LRESULT CallVoid(CWnd* self, WPARAM, LPARAM) {
    (static_cast<Owner<pfn>*>(self)->*pfn)();
    return 0;
}

template <auto pfn>
LRESULT CallTimer(CWnd* self, WPARAM wParam, LPARAM) {
    (static_cast<Owner<pfn>*>(self)->*pfn)(static_cast<UINT_PTR>(wParam));
    return 0;
}

template <auto pfn>
LRESULT CallDrawItem(CWnd* self, WPARAM wParam, LPARAM lParam) {
    // The message carries the record's address in its integer parameter.
    auto* record =
        reinterpret_cast<tagDRAWITEMSTRUCT*>(lParam);  // NOLINT(performance-no-int-to-ptr)
    (static_cast<Owner<pfn>*>(self)->*pfn)(static_cast<int>(wParam), record);
    return TRUE;
}

template <auto pfn>
LRESULT CallQueryIcon(CWnd* self, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>((static_cast<Owner<pfn>*>(self)->*pfn)());
}

}  // namespace message_map_detail

// A control notification (BN_CLICKED, EN_CHANGE, ...) from control id.
template <auto pfn>
constexpr MessageMapEntry OnNotify(UINT code, int id) {
    return {WM_COMMAND, code, id, &message_map_detail::CallVoid<pfn>};
}
// WM_PAINT and other messages whose handler takes nothing.
template <auto pfn>
constexpr MessageMapEntry OnMessage(UINT message) {
    return {message, 0, 0, &message_map_detail::CallVoid<pfn>};
}
template <auto pfn>
constexpr MessageMapEntry OnTimerMessage() {
    return {WM_TIMER, 0, 0, &message_map_detail::CallTimer<pfn>};
}
template <auto pfn>
constexpr MessageMapEntry OnDrawItemMessage() {
    return {WM_DRAWITEM, 0, 0, &message_map_detail::CallDrawItem<pfn>};
}
template <auto pfn>
constexpr MessageMapEntry OnQueryDragIconMessage() {
    return {WM_QUERYDRAGICON, 0, 0, &message_map_detail::CallQueryIcon<pfn>};
}

// Declares a class's table (inside the class).
#define DECLARE_MESSAGE_MAP()                         \
public:                                               \
    static const MessageMap* GetThisMessageMap();     \
    const MessageMap* GetMessageMap() const override; \
                                                      \
private:

// Defines a class's table: IMPLEMENT_MESSAGE_MAP(CMyDlg, CDialog, entries...)
#define IMPLEMENT_MESSAGE_MAP(theClass, baseClass, ...)                     \
    const MessageMap* theClass::GetThisMessageMap() {                       \
        static const MessageMapEntry entries[] = {__VA_ARGS__};             \
        static const MessageMap map{&baseClass::GetThisMessageMap, entries, \
                                    sizeof entries / sizeof entries[0]};    \
        return &map;                                                        \
    }                                                                       \
    const MessageMap* theClass::GetMessageMap() const {                     \
        return GetThisMessageMap();                                         \
    }
