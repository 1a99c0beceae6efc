#pragma once

// Runs a program of the build (parvane-cli unless told otherwise) as a user
// would and keeps its exit code and what it printed.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace clitest {

struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Every member has an initializer, so that designated initializers may leave
// any of them out.
struct TRunOptions {
    QString Program = QStringLiteral(PARVANE_CLI);
    // The folder it starts in; empty: the test's own.
    QString WorkingDir{};
    // Variables set on top of the test's environment.
    QMap<QString, QString> Env{};
    // Runs in the child before the program starts (limits, signals).
    std::function<void()> InChild{};
};

// Waits without a time limit, as builds under the sanitizers are slow; the
// test fails when the program does not finish or crashes.
inline TRun RunCli(const QStringList& args, const TRunOptions& options = {}) {
    QProcess process;
    if (!options.WorkingDir.isEmpty())
        process.setWorkingDirectory(options.WorkingDir);
    if (!options.Env.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = options.Env.begin(); it != options.Env.end(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
    }
    if (options.InChild)
        process.setChildProcessModifier(options.InChild);
    process.start(options.Program, args);
    const std::string name = QFileInfo(options.Program).fileName().toStdString();
    EXPECT_TRUE(process.waitForFinished(-1)) << name << " did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << name << " crashed";
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The whole file; a file that cannot be read fails the test.
inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// An argument vector for exec over words, valid while words lives unchanged.
inline std::vector<char*> ExecArguments(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

// For InChild: writes past limit bytes fail with an error instead of a
// signal, also for root.
inline std::function<void()> FileSizeLimit(rlim_t limit) {
    return [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit both{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &both);
    };
}

} // namespace clitest
