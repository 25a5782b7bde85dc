#pragma once

#include <functional>

#include "model/json_types.h"

// One end of the link between the board and its host: whole JSON objects in, whole JSON objects
// out. The board uses a local socket; tests put an in-process pair in its place.
class HostTransport {
 public:
  using MessageHandler = std::function<void(const Json& message)>;
  using ClosedHandler = std::function<void()>;

  virtual ~HostTransport() = default;

  // Starts connecting; a transport that is already open stays as it is.
  virtual void open() = 0;
  virtual bool isOpen() const = 0;
  // Queues one object for the other end; false when the link is not open (nothing is sent).
  virtual bool send(const Json& message) = 0;
  virtual void close() = 0;

  // Each complete object from the other end, on the UI thread, in order.
  MessageHandler onMessage;
  // The other end went away (or the connection failed); called once per open.
  ClosedHandler onClosed;
};
