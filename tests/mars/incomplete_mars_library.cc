// A long-link library that lacks one export (sendLaserPenAsync), for the binding's tests.
#include "dorvak_mars.h"

extern "C" {
// Empty bodies are enough: the connection test expects loading to fail with the name of the absent
// export, so every other name should be found.
void setInfoModel(const char*, const char*, int32_t, const char*, const char*, const char*) {}
void setMoreInfo(int32_t, int32_t) {}
// The one export here with a result; 0 is what the connection test expects from a successful
// start.
int32_t startMarsConnection(void) { return 0; }
void changeScreenSource(void) {}
void leaveWhiteboard(void) {}
void closeWhiteboard(void) {}
void endMarsConnection(void) {}
void setActionContentObserver(void (*)(const char*, const char*)) {}
void registerMarsReplyPort(int64_t) {}
void setMarsPortApi(const void*) {}
void onForeground(int8_t) {}
void onNetworkChange(void) {}
void makesureLonglinkConnected(void) {}
void sendAction4RemoteAsync(const char*) {}
void sendWBStatus4RemoteAsync(const char*) {}
void sendWBCanvasSizeAsync(const char*) {}
}
