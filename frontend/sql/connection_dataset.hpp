// A workspace connection item's dataset: its query fetched through the
// connection into a data file that the engine's READ / NAMES takes, and the
// choice between a fresh fetch and the file of the last successful one.
#pragma once

#include <functional>
#include <string>

#include "frontend/sql/data_source.hpp"

namespace vk::sql {

// The outcome of a fetch, with the text to show when it failed.
struct FetchResult {
  bool ok = false;
  bool connected = false;  // false: the connect itself failed (message: its failure text)
  std::string message;     // connect failure text, or the query's errors
};

// ReadConnectionData: connects (time-out 5 s), runs sql and writes the rows
// into path: the field names each followed by a blank, then one line a
// record, values separated by a blank, NULL as -99999, lines ended by CR LF.
// The rows go to a file beside path that replaces it only when the whole
// result was written; a query that returns no row set or no rows is a
// failure and leaves an older file as it was.
FetchResult ReadConnectionData(const std::string& connection_string,
                               const std::string& display_name, const std::string& sql,
                               const std::string& path, const PasswordSource& password_source = {});

// The data file of a connection item without a location: the workspace's
// folder + the title + ".vkd".
std::string connection_dataset_path(const std::string& workspace_path, const std::string& title,
                                    const std::string& location);

// GetConnectionDataset: the path to READ, or empty. fetch runs the retrieval
// (FetchConnectionDataset); on failure with a stored location, reuse (the
// profile's ReuseLastConnectionDataset) takes it without asking, otherwise ask
// shows the question (its text given) and answers Yes (true) or No and
// whether "Always reuse" was ticked; without a location, refused shows its
// message.
struct DatasetChoiceHooks {
  std::function<FetchResult(std::string& path)> fetch;
  bool reuse = false;
  std::function<bool(const std::string& text, bool& always_reuse)> ask;
  std::function<void()> set_reuse;  // stores ReuseLastConnectionDataset = 1
  std::function<void(const std::string& text)> refused;
};
std::string GetConnectionDataset(const std::string& title, const std::string& stored_location,
                                 const DatasetChoiceHooks& hooks);

}  // namespace vk::sql
