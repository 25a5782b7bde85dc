/* Long-link library: the C interface the board loads at run time.
 *
 * Every function returns promptly on the calling thread and copies the texts it is given before
 * it returns. Everything the library reports (peers' data, histories, link events) is posted to
 * the reply port through the port interface handed over by setMarsPortApi. */
#ifndef DORVAK_MARS_H
#define DORVAK_MARS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DORVAK_EXPORT __attribute__((visibility("default")))

#define DORVAK_PORT_API_VERSION 1

/* How the library posts to a receive port. Each function may be called from any thread of the
 * library and answers false when the port is unknown or closed. The receiver copies what it is
 * given before it returns: texts and bytes may be freed by the library right after the call. */
typedef struct DorvakPortApi {
  int32_t version; /* DORVAK_PORT_API_VERSION */
  /* A three-item command list: command text, content text, flag. */
  bool (*postCommand)(int64_t port, const char* command, const char* content, bool flag);
  /* An event code. */
  bool (*postInteger)(int64_t port, int64_t value);
  /* A byte message; the history record is DorvakHistoryRecord's 32 bytes. */
  bool (*postBytes)(int64_t port, const uint8_t* data, size_t length);
} DorvakPortApi;

/* The history record posted as a byte message: 32 bytes, little-endian, no padding. The texts it
 * points to stay valid until postBytes returns and are freed by the library after that. */
typedef struct DorvakHistoryRecord {
  uint64_t syncContents; /* address of syncCount addresses of NUL-terminated UTF-8 texts, or 0 */
  int64_t syncCount;
  uint64_t update;   /* address of a NUL-terminated UTF-8 text, or 0 */
  int64_t fetchType; /* 0 full history on joining, 1 increment after a reconnect */
} DorvakHistoryRecord;

/* Event codes posted as integers. */
enum {
  DORVAK_EVENT_START_CONNECT = 0,
  DORVAK_EVENT_CONNECTING = 1,
  DORVAK_EVENT_CONNECTED = 2,
  DORVAK_EVENT_DISCONNECTED = 3,
  DORVAK_EVENT_FAILED = 4,
  DORVAK_EVENT_FETCHING_HISTORY = 5,
  DORVAK_EVENT_DATA_DEALT = 7,
  DORVAK_EVENT_PEER_OLDER = 23,
  DORVAK_EVENT_OWNER_NEWER = 24,
  DORVAK_EVENT_MEMBER_JOINED = 47,
  DORVAK_EVENT_CLOSED = 99
};

/* Role: 0 owner, 1 participant. marsHost: empty or "local" for the embedded one-member session,
 * "redis://[user:password@]host:port[/db]" for a session on Redis Streams. */
DORVAK_EXPORT void setInfoModel(const char* nickName, const char* qxNumber, int32_t role,
                                const char* sessionId, const char* ownerQxNumber,
                                const char* marsHost);
/* (client version, infinite-canvas flag 1 or 0). */
DORVAK_EXPORT void setMoreInfo(int32_t clientVersion, int32_t infinite);
/* Starts the link in the background; 0 when it was started, non-zero when it could not be. */
DORVAK_EXPORT int32_t startMarsConnection(void);
DORVAK_EXPORT void changeScreenSource(void);
DORVAK_EXPORT void leaveWhiteboard(void);
DORVAK_EXPORT void closeWhiteboard(void);
DORVAK_EXPORT void endMarsConnection(void);
DORVAK_EXPORT void setActionContentObserver(void (*observer)(const char*, const char*));
DORVAK_EXPORT void registerMarsReplyPort(int64_t port);
DORVAK_EXPORT void setMarsPortApi(const void* api); /* a const DorvakPortApi* */
DORVAK_EXPORT void onForeground(int8_t foreground);
DORVAK_EXPORT void onNetworkChange(void);
DORVAK_EXPORT void makesureLonglinkConnected(void);
DORVAK_EXPORT void sendAction4RemoteAsync(const char* json);
DORVAK_EXPORT void sendWBStatus4RemoteAsync(const char* json);
DORVAK_EXPORT void sendWBCanvasSizeAsync(const char* json);
DORVAK_EXPORT void sendLaserPenAsync(const char* json);

#ifdef __cplusplus
}
#endif

#endif
