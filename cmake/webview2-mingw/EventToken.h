// The WebView2 SDK's header asks for the Windows SDK's "EventToken.h"; mingw-w64 ships the same
// declarations in lower case, which a case-sensitive file system does not find.
#pragma once
#include <eventtoken.h>
