#pragma once
// Where the program's one connection goes. The program always uses its built-in settings; tests
// aim the same code at their own servers, and the database set-up tool checks with them that the
// program will get in.

#include <cstdint>
#include <string>

struct ConnectionSettings {
    std::string host;
    std::string user;
    std::string password;
    std::string database;
    std::int32_t port = 0;
};

// 127.0.0.1:3306, database ceshi1, the program's own account.
ConnectionSettings BuiltInConnection();
