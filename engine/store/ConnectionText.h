// The connection text by which every database of the system is named: a file and its directory,
// or a PostgreSQL server's URL and the task whose tables a connection works on.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

class ConnectionText final {
public:
    // "UID=admin;Provider=MSDASQL.1;Extended Properties="DBQ=<file>;DefaultDir=<dir>;Driver=…;""
    static std::string Make(std::string_view databaseFile, std::string_view defaultDir);
    // A file's text for reading only: "Mode=Read;" (ADO's property) before it. The connection
    // then writes nothing, not even the journal files, so it reads on a full or read-only disk.
    static std::string MakeReadOnly(std::string_view databaseFile, std::string_view defaultDir);
    // A text made read-only when it names a file; a server's stays as it is.
    static std::string ReadOnlyOf(std::string_view text);
    static bool IsReadOnly(std::string_view text);
    // The value of DBQ= and of DefaultDir=; empty when absent.
    static std::string DatabaseFile(std::string_view text);
    static std::string DefaultDir(std::string_view text);

    // "SERVER;TASK=<id>;URL=<url>" (TASK= only for a task's tables): a database on a server.
    static std::string MakeServer(std::string_view url, std::string_view taskId = {});
    static bool IsServer(std::string_view text);
    // The URL and the task id of a server text; empty when absent.
    static std::string ServerUrl(std::string_view text);
    static std::string ServerTask(std::string_view text);
    // Whether a text names a PostgreSQL server: "postgresql://…" or "postgres://…".
    static bool IsServerUrl(std::string_view url);
    // What a connection text names, for messages: the file, or the masked URL and the task.
    static std::string Describe(std::string_view text);
    // The URL with its password, if any, shown as "***", for messages and logs.
    static std::string MaskedUrl(std::string_view url);
    // A URL edited in its masked form, with every password still shown as "***" given back
    // from the original (the same place in order); passwords typed anew stay as typed.
    static std::string UnmaskedUrl(std::string_view edited, std::string_view original);
};

} // namespace tarvik
