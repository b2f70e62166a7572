// What a resource folder holds, read as the stream manager reads its names: a folder name whose
// first segment is an alias stands for the alias's folders and archives in their order, else for
// the folder of the game folder itself. A tool that looks for files no table names (a script
// file the project does not list) finds them where the game would open them, in either layout
// of a game folder (plain folders, or archives named by config.cfg).
//
//   for (const std::string& name : KestListResourceFolder("scenario/")) ... "scenario/" + name
#pragma once
#include <string>
#include <vector>

// The file names (CP932, no folder part) directly inside `folder`: a folder on disk, an archive,
// or a folder inside an archive (nested archives too). Through an alias, a name the earlier of
// its paths holds hides the same name (ASCII case ignored) in a later one, as opening it would.
// Members come back as the archive stores them (version 2.1 upper-cases letters). Folders are not
// listed; a path that is missing or damaged lists nothing.
// `streams`: the manager whose aliases apply (null: the published one, as KestOpenStream uses).
class KestStreamMng;
std::vector<std::string> KestListResourceFolder(const std::string& folder, KestStreamMng* streams = nullptr);
