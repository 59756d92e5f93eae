#pragma once
// Setting up the server on this machine for the program: the schema that ships with it
// (db/schema.sql, built into the tool) run as the server's administrator, then the program's own
// connection and sign-in lookup tried as the program will make them. What it finds comes back as
// a SetupReport; SetupMessage (setup/setup_messages.h) says it to the user in one sentence.
//
// Nothing here keeps the administrator's password: it is handed to the client library for the
// one connection and never written anywhere.

#include <string>
#include <vector>

// Where the server is and whom it lets in as its administrator.
struct SetupTarget {
    // The program's TCP port on 127.0.0.1 (3306): where the program connects, and where the
    // tool connects when the local socket is not used or leads elsewhere.
    int port = 3306;
    // Try the server's local socket first (not on Windows). An empty path means the client
    // library's default, the one the system's server uses (/run/mysqld/mysqld.sock on Debian).
    // The socket is used only when its server reports `port` as its own.
    bool viaSocket = false;
    std::string socket;
    std::string user = "root";
    std::string password;
};

// The tool's defaults: 127.0.0.1:3306, and on Linux the system's local socket first, as the
// user `user` with `password`.
SetupTarget DefaultSetupTarget(const std::string& user, const std::string& password);

enum class SetupOutcome {
    Ready,                  // the schema changed something, and the program signs in
    AlreadyReady,           // nothing needed changing, and the program signs in
    NoServer,               // nothing listens on 127.0.0.1:port (nor on the socket)
    NotADatabaseServer,     // something listens there but does not answer as a database server
    AdministratorRefused,   // the server refused the administrator's name or password
    CannotConnect,          // the server answered the connection with another error
    NoRights,               // the administrator may not do what the schema does
    ServerTooOld,           // a server version the schema is not written for
    PasswordPolicyRefused,  // MySQL's validate_password refuses the program's password
    SchemaRefused,          // a statement of the schema failed for another reason
    ProgramCannotConnect,   // all set up, but the program's connection is refused
    ProgramCannotSignIn,    // all set up, the program connects, but finds no usable admin row
};

struct SetupReport {
    SetupOutcome outcome = SetupOutcome::NoServer;
    // "MariaDB 10.11.19" or "MySQL 8.0.36", once connected.
    std::string serverVersion;
    // The connection went over the local socket rather than TCP.
    bool viaSocket = false;
    // The server's or the client library's error, when there was one.
    unsigned int errorNumber = 0;
    std::string errorText;
    // The statement that failed: its first line in schema.sql (0 for the tool's own queries)
    // and its text, shortened for a message.
    int statementLine = 0;
    std::string statement;
    // The program's database was there before the schema ran.
    bool databaseExisted = false;
    // Tables and views in the program's database that the schema does not make, left as they
    // are.
    std::vector<std::string> foreignTables;
    // The administrator's name as given, and whether a password was given.
    std::string user;
    bool passwordGiven = false;
};

// Runs the set-up against `target` with the schema built into the tool.
SetupReport SetUpDatabase(const SetupTarget& target);
// The same with another schema text; tests give it a variant, the tool never does.
SetupReport SetUpDatabaseWithSchema(const SetupTarget& target, const std::string& schema);

// The schema built into the tool: db/schema.sql as it was when the tool was built.
std::string BuiltInSchema();

// One statement of a script as the mysql command-line client reads it: the text from its first
// character to the ';' that ends it (not included), and the line that character is on.
struct ScriptStatement {
    int line = 0;
    std::string text;
};

// Splits a script at every ';' outside quotes ('…', "…", `…`, with backslash escapes) and
// comments (-- and # to the end of the line, /* … */, executable comments included). Comments
// and blanks before a statement are dropped; a script's last statement needs no ';'. DELIMITER
// is not understood: the schema has no compound statements.
std::vector<ScriptStatement> SplitScript(const std::string& script);

// The tables a script creates (CREATE TABLE [IF NOT EXISTS] name), in their order.
std::vector<std::string> TablesCreatedBy(const std::vector<ScriptStatement>& statements);

// A server version as VERSION() gives it ("10.11.19-MariaDB-0+deb12u1", "8.0.36"): the product
// and the release the user recognises ("MariaDB 10.11.19", "MySQL 8.0.36"), and whether the
// schema's statements are written for it (MySQL 8.0 and later, MariaDB 10.2 and later). A
// version that cannot be read counts as supported: the schema itself then decides.
std::string ServerProductName(const std::string& version);
bool ServerVersionSupported(const std::string& version);
