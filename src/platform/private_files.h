// Files that only their user may read: the per-user folder for logs, and new
// files created there without following or reusing any name that exists.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace platform {

// The folder where `application` keeps its logs for the current user, ending
// with a separator: $XDG_STATE_HOME/<application> when XDG_STATE_HOME is an
// absolute path, else <home>/.local/state/<application>, the home being $HOME
// or else the user's entry in the password database. Empty when there is no
// home. On Windows: <the user's temporary folder>\<application>\, which the
// profile's access list already keeps to the user.
std::string UserLogDir(const std::string& application);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct PrivateFile {
  FilePtr file;         // open for writing; null when there is no file
  std::string path;     // folder and the name the file got
  std::string problem;  // why there is no file, in words
};

// Creates `folder` and any missing parent with mode 0700, makes sure that the
// folder belongs to the user and that no one else may write to it, then
// creates a new file "<stem><extension>" in it with mode 0600. A name that
// exists in any form (file, link, folder) is never opened: "<stem>-1<extension>",
// "<stem>-2<extension>", ... are tried instead. A folder that is not private
// is left as it is, and no file is made. On Windows the folders inherit the
// access list of the folder they are made in, and the file is made with
// CREATE_NEW, which fails on any name that exists.
PrivateFile CreatePrivateFile(const std::string& folder, const std::string& stem, const std::string& extension);

}  // namespace platform
