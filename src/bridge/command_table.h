#pragma once
// The commands the page may invoke by name, and whether each blocks.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/export_progress.h"

namespace kovra::bridge {

struct CommandEntry {
  std::function<nlohmann::json(const nlohmann::json& args)> run;  // throws commands::CommandError
  bool blocking = true;  // blocking commands run on the pool, the others at once
  // Long downloads have a lane of their own, so they never hold up the other commands.
  bool download = false;
};

using CommandTable = std::map<std::string, CommandEntry, std::less<>>;

// The program's four commands; the export sends its progress through `events`.
CommandTable program_commands(const commands::HostEventSink& events = {});

}  // namespace kovra::bridge
