// Single-line edit fields. Setting the text from the program raises the
// change notification as typing does, also when the text is unchanged.
#pragma once

#include "platform/ui/Wnd.h"

class CEdit : public CWnd {};
