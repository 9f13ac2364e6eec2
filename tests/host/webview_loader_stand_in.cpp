// Stands in for WebView2Loader.dll in a start-up test: a DLL of that name that loads, and nothing
// more.
extern "C" __declspec(dllexport) int kovra_loader_stand_in() { return 0; }
