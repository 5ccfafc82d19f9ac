// Static texts; a new text is painted at once, also while the thread is busy.
#pragma once

#include "platform/ui/Wnd.h"

class CStatic : public CWnd {};
