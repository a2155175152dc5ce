#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// The socket-level mode of the protocol fuzzer: a command server runs on this process's main
// thread while several client threads write mutated requests to it in random pieces, end them in
// different ways, and check every answer byte for byte against what the server must say.
namespace SocketFuzzing {

struct Options
{
    double seconds = 60;
    qint64 runs = -1; // connections in all; -1 for no limit
    std::uint64_t seed = 20260301;
    int clients = 6;
    QString crashFolder;
};

// 0 when every rule held; 1 after saving the input that broke one.
int run(const Options &options, const QList<QByteArray> &corpus);

} // namespace SocketFuzzing
