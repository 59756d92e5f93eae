#include "testsupport/private_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mysql.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "testsupport/test_server.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// A loopback port that nothing listens on now.
int FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(probe);
    return port;
}

// True once the administrator gets in over the socket.
bool Answers(const std::string& socket) {
    MYSQL* mysql = mysql_init(nullptr);
    const unsigned int seconds = 1;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    const bool connected = mysql_real_connect(mysql, "localhost", AdministratorName().c_str(),
                                              nullptr, nullptr, 0, socket.c_str(), 0) != nullptr;
    mysql_close(mysql);
    return connected;
}

std::string LastLines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    std::ostringstream last;
    for (std::size_t i = lines.size() > 15 ? lines.size() - 15 : 0; i < lines.size(); ++i) {
        last << "  " << lines[i] << '\n';
    }
    return last.str();
}

}  // namespace

PrivateServer::PrivateServer() {
    const char* source = std::getenv("ACCOUNTS_TEST_DB_TEMPLATE");
    if (source == nullptr || *source == '\0') {
        ADD_FAILURE() << "ACCOUNTS_TEST_DB_TEMPLATE is not set: run the tests through "
                         "scripts/test, which prepares the data folder a private server starts "
                         "from";
        return;
    }
    // Beside the pristine copy, in the folder scripts/test removes: what a test that died left
    // behind goes with it.
    std::string pattern = fs::path(source).parent_path().string() + "/private-server.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a folder for the private server from " << pattern;
        return;
    }
    folder_ = pattern;
    std::error_code error;
    fs::copy(source, folder_ + "/data", fs::copy_options::recursive, error);
    if (error) {
        ADD_FAILURE() << "cannot copy " << source << ": " << error.message();
        return;
    }
    // Another process may take the port between the probe and the server's bind.
    for (int attempt = 0; attempt < 3 && pid_ == 0; ++attempt) {
        port_ = FreePort();
        if (!Start() && attempt == 2) {
            ADD_FAILURE() << "the private server did not start; its log ends:\n"
                          << LastLines(folder_ + "/data/error.log");
        }
    }
}

PrivateServer::~PrivateServer() {
    if (pid_ != 0) {
        Signal(SIGKILL);
        WaitForExit();
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

bool PrivateServer::Start() {
    const std::string data = folder_ + "/data";
    // Temporary files in a folder of the server's own: in the shared /tmp the server names them
    // by its process id, which a server in another process namespace may share.
    const std::string temporary = folder_ + "/tmp";
    // The one folder the server may read and write files in, empty.
    const std::string files = folder_ + "/files";
    std::error_code ignored;
    for (const std::string& folder : {temporary, files}) {
        fs::create_directories(folder, ignored);
        fs::permissions(folder, fs::perms::owner_all, ignored);
    }
    std::vector<std::string> arguments = {"mariadbd",
                                          "--no-defaults",
                                          "--datadir=" + data,
                                          "--port=" + std::to_string(port_),
                                          "--bind-address=127.0.0.1",
                                          "--socket=" + Socket(),
                                          "--pid-file=" + data + "/mariadbd.pid",
                                          "--log-error=" + data + "/error.log",
                                          "--tmpdir=" + temporary,
                                          "--secure-file-priv=" + files,
                                          "--innodb-buffer-pool-size=32M"};
    if (geteuid() == 0) {
        arguments.insert(arguments.begin() + 2, "--user=root");
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // Should the test process die, its server goes with it instead of lingering.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        // What the server prints before its error log is open goes there too, not into the
        // test's output.
        const int log = open((data + "/error.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) {
        return false;
    }
    pid_ = child;
    paused_ = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Answers(Socket())) {
            return true;
        }
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = 0;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Signal(SIGKILL);
    WaitForExit();
    return false;
}

bool PrivateServer::Restart() {
    if (pid_ != 0) {
        Signal(SIGTERM);
        WaitForExit();
    }
    const bool started = Start();
    EXPECT_TRUE(started) << "the private server did not start again; its log ends:\n"
                         << LastLines(folder_ + "/data/error.log");
    return started;
}

void PrivateServer::Pause() {
    Signal(SIGSTOP);
    // kill() only queues the signal: until the whole server has stopped, a statement sent now
    // may still be answered. waitpid reports the stop once every thread has stopped.
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, WUNTRACED), pid_);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the server ended instead of stopping";
    paused_ = true;
}

void PrivateServer::Resume() {
    Signal(SIGCONT);
    paused_ = false;
}

void PrivateServer::Kill() {
    Signal(SIGKILL);
    WaitForExit();
}

void PrivateServer::Signal(int signal) {
    ASSERT_NE(pid_, 0) << "the private server is not running";
    // A stopped process acts on nothing but SIGKILL and SIGCONT; let it hear the rest.
    if (paused_ && signal != SIGKILL && signal != SIGSTOP) {
        kill(pid_, SIGCONT);
        paused_ = false;
    }
    kill(pid_, signal);
}

void PrivateServer::WaitForExit() {
    // kill(pid, 0) would also see a zombie; only waitpid tells that it has gone.
    if (pid_ != 0) {
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
        paused_ = false;
    }
}

}  // namespace testsupport
