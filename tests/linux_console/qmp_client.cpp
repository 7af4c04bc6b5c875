// QMP commands as hand-written JSON; answers read line by line.
#include "tests/linux_console/qmp_client.h"

namespace linux_console {
namespace {

// Applies to each line read, not to a whole command: an event that arrives while Execute waits
// starts the ten seconds again.
constexpr std::chrono::seconds kAnswerLimit{10};

// A JSON string literal; the values here are plain names and paths, but a
// quote or backslash is escaped all the same.
std::string JsonString(std::string_view text) {
  // For example a"b becomes "a\"b".
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string KeyEvent(std::string_view qcode, bool down) {
  // The three closing braces end the key, the data and the event object, in that order.
  return std::string(R"({"type":"key","data":{"down":)") + (down ? "true" : "false") +
         R"(,"key":{"type":"qcode","data":)" + JsonString(qcode) + "}}}";
}

std::string RelativeMotion(std::string_view axis, int units) {
  return R"({"type":"rel","data":{"axis":)" + JsonString(axis) + R"(,"value":)" +
         std::to_string(units) + "}}";
}

std::string ButtonEvent(std::string_view button, bool down) {
  return std::string(R"({"type":"btn","data":{"down":)") + (down ? "true" : "false") +
         R"(,"button":)" + JsonString(button) + "}}";
}

bool QmpClient::Connect(const std::string& path, std::chrono::milliseconds limit) {
  if (!socket_.Connect(path, limit)) {
    last_answer_ = "no QMP socket at " + path;
    return false;
  }
  // QEMU speaks first on a new connection; a line without "QMP" means that something else answers
  // at this path.
  auto greeting = socket_.ReadLine(kAnswerLimit);
  if (!greeting || greeting->find("\"QMP\"") == std::string::npos) {
    last_answer_ = "no QMP greeting";
    return false;
  }
  // QEMU refuses other commands until this one has succeeded, so a true result means that they can
  // follow.
  return Execute(R"({"execute":"qmp_capabilities"})");
}

bool QmpClient::SendEvents(const std::vector<std::string>& events) {
  std::string list;
  for (const std::string& event : events) list += (list.empty() ? "" : ",") + event;
  return Execute(R"({"execute":"input-send-event","arguments":{"events":[)" + list + "]}}");
}

// QEMU itself opens the file, so a relative path counts from its working directory.
bool QmpClient::ScreenDump(const std::string& path) {
  return Execute(R"({"execute":"screendump","arguments":{"filename":)" + JsonString(path) + "}}");
}

bool QmpClient::Quit() { return Execute(R"({"execute":"quit"})"); }

// Commands carry no id, so the first answer line read is taken as this command's; one command must
// be answered before the next is written.
bool QmpClient::Execute(const std::string& command) {
  if (!socket_.WriteLine(command)) {
    last_answer_ = "QMP socket closed";
    return false;
  }
  // An answer is {"return": ...} or {"error": ...}; events come between.
  while (auto line = socket_.ReadLine(kAnswerLimit)) {
    // Relies on the key standing first in the line. Event lines begin otherwise and are skipped,
    // and an error answer ends the wait with false.
    const bool returned = line->starts_with(R"({"return")");
    if (!returned && !line->starts_with(R"({"error")")) continue;
    last_answer_ = *line;
    return returned;
  }
  // Reached when a read ran out of time or the peer closed.
  last_answer_ = "no answer to " + command;
  return false;
}

}  // namespace linux_console
