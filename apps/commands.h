// The subcommands of the command-line tool. Each takes the arguments after its name,
// writes its results to standard output and its messages to standard error, and
// returns the exit status; EUsage and EFailure raised by them are reported by main.
#pragma once

#include <string>
#include <vector>

namespace vrk::cli {

using TArgList = std::vector<std::string>;

int RunConvert(const TArgList& Args);
int RunDb(const TArgList& Args);
int RunInfo(const TArgList& Args);
int RunRender(const TArgList& Args);
int RunCalibrate(const TArgList& Args);
int RunImport(const TArgList& Args);
int RunExport(const TArgList& Args);
int RunLandmarks(const TArgList& Args);
int RunTiles(const TArgList& Args);

}  // namespace vrk::cli
