#pragma once

// Runs the auhost tool as a child process (never through a shell) with a home folder of its
// own, and makes and reads its files: WAV files through libsndfile, spectra CSV files.

#include <gtest/gtest.h>

#include "System/FileSystemTestSupport.h"

#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace HostTest {

using FileSystemTest::CTempFolder;
using Arguments = std::vector<std::string>;
using Channels = std::vector<std::vector<float>>;

struct SRun
{
    int status = -1;
    std::string out;
    std::string err;
    double seconds = 0.0;
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Starts the program with the arguments, its standard output and error going to files of the
// folder; the environment is this process's with the given variables replaced (an empty value
// removes one). Answers the process id, or -1 (a test failure) when it cannot be started.
inline pid_t StartProgram(const std::string& program, const Arguments& arguments, const CTempFolder& folder,
                          const std::map<std::string, std::string>& variables)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string text = *entry;
        if (!variables.count(text.substr(0, text.find('='))))
            environment.push_back(text);
    }
    for (const auto& [name, value] : variables)
        if (!value.empty())
            environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    Arguments all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : all)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const std::string out = folder / "stdout.txt";
    const std::string err = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
        return -1;
    }
    return pid;
}

// Waits for a started program and reads what it wrote.
inline SRun WaitProgram(pid_t pid, const CTempFolder& folder)
{
    SRun run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadText(folder / "stdout.txt");
    run.err = ReadText(folder / "stderr.txt");
    return run;
}

// Runs the program to its end (see StartProgram).
inline SRun RunProgram(const std::string& program, const Arguments& arguments, const CTempFolder& folder,
                       const std::map<std::string, std::string>& variables)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = StartProgram(program, arguments, folder, variables);
    if (pid < 0)
        return SRun();
    SRun run = WaitProgram(pid, folder);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// Writes the channels (equal lengths) as a WAV file of the format.
inline std::string MakeWav(const std::string& path, const Channels& channels, int rate = 48000,
                           int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file)
        return path;
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    std::vector<float> interleaved(frames * channels.size());
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < channels.size(); ++c)
            interleaved[f * channels.size() + c] = channels[c][f];
    EXPECT_EQ(sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames)),
              static_cast<sf_count_t>(frames));
    sf_close(file);
    return path;
}

inline std::vector<float> Sine(double frequency, double amplitude, double seconds, int rate = 48000)
{
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    return samples;
}

// The channels of a WAV file read as float; empty when it cannot be read.
inline Channels ReadWav(const std::string& path, int* rate = nullptr, int* format = nullptr)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    if (rate)
        *rate = info.samplerate;
    if (format)
        *format = info.format;
    Channels channels(static_cast<std::size_t>(info.channels), std::vector<float>(static_cast<std::size_t>(info.frames)));
    for (std::size_t f = 0; f < channels[0].size(); ++f)
        for (std::size_t c = 0; c < channels.size(); ++c)
            channels[c][f] = interleaved[f * channels.size() + c];
    return channels;
}

// A spectra CSV, in either layout: the '#' lines, the column names, the frequencies (of the
// final snapshot) and, per snapshot and curve, a row with the time, the curve's column name
// and its values.
struct SSpectra
{
    struct SRow
    {
        double time = 0.0;
        std::string curve;
        std::vector<double> values;
    };
    std::vector<std::string> comments;
    std::string header;
    std::vector<std::string> columns;
    std::vector<double> frequencies;
    std::vector<SRow> rows;

    // The rows of the curve (its name, or its column named after it: "Max Spectrum(1) left"),
    // in order.
    std::vector<const SRow*> Curve(const std::string& name) const
    {
        std::vector<const SRow*> found;
        for (const SRow& row : rows)
            if (row.curve == name || row.curve.rfind(name + " ", 0) == 0)
                found.push_back(&row);
        return found;
    }
    // The last row of the curve (the final snapshot); fails the test without one.
    const SRow& Final(const std::string& name) const
    {
        static const SRow none;
        const auto found = Curve(name);
        EXPECT_FALSE(found.empty()) << "no curve " << name;
        return found.empty() ? none : *found.back();
    }
    // The frequency of the row's highest point.
    double PeakFrequency(const SRow& row) const
    {
        std::size_t best = 0;
        for (std::size_t i = 1; i < row.values.size(); ++i)
            if (row.values[i] > row.values[best])
                best = i;
        return best < frequencies.size() ? frequencies[best] : 0.0;
    }
    // The value of the comment line "# KEY: VALUE" ("" without one).
    std::string Comment(const std::string& key) const
    {
        for (const std::string& line : comments)
            if (line.rfind("# " + key + ": ", 0) == 0)
                return line.substr(key.size() + 4);
        return "";
    }
};

// A number of the C locale's form, whatever the process's locale.
inline double ParseNumber(const std::string& text)
{
    double value = std::nan("");
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size()) << "not a number: " << text;
    return value;
}

// A value cell: empty (nothing measured there) reads NaN.
inline double ParseCell(const std::string& text)
{
    return text.empty() ? std::nan("") : ParseNumber(text);
}

inline std::vector<std::string> SplitCSV(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ','))
        fields.push_back(field);
    if (!line.empty() && line.back() == ',')
        fields.push_back("");
    return fields;
}

inline SSpectra ReadSpectra(const std::string& path)
{
    SSpectra spectra;
    std::ifstream file(path);
    EXPECT_TRUE(file) << "no spectra file " << path;
    std::string line;
    while (std::getline(file, line) && line.rfind("#", 0) == 0)
        spectra.comments.push_back(line);
    spectra.header = line;
    spectra.columns = SplitCSV(spectra.header);
    if (spectra.header.rfind("time_s,curve,", 0) == 0)
    {
        // One row per snapshot and curve, the frequencies in the header.
        for (std::size_t i = 2; i < spectra.columns.size(); ++i)
            spectra.frequencies.push_back(ParseNumber(spectra.columns[i]));
        while (std::getline(file, line))
        {
            const std::vector<std::string> fields = SplitCSV(line);
            if (fields.size() < 2)
                continue;
            SSpectra::SRow row;
            row.time = ParseNumber(fields[0]);
            row.curve = fields[1];
            for (std::size_t i = 2; i < fields.size(); ++i)
                row.values.push_back(ParseCell(fields[i]));
            EXPECT_EQ(row.values.size(), spectra.frequencies.size()) << line.substr(0, 60);
            spectra.rows.push_back(row);
        }
        return spectra;
    }
    // One row per frequency (and snapshot, with a time_s column) and one column per curve.
    const bool timed = spectra.header.rfind("time_s,frequency_hz,", 0) == 0;
    EXPECT_TRUE(timed || spectra.header.rfind("frequency_hz,", 0) == 0) << spectra.header;
    const std::size_t first = timed ? 2 : 1;
    std::vector<SSpectra::SRow> snapshot;
    std::vector<double> frequencies;
    auto close = [&] {
        for (SSpectra::SRow& row : snapshot)
            spectra.rows.push_back(std::move(row));
        snapshot.clear();
        spectra.frequencies = frequencies;
        frequencies.clear();
    };
    while (std::getline(file, line))
    {
        const std::vector<std::string> fields = SplitCSV(line);
        EXPECT_EQ(fields.size(), spectra.columns.size()) << line.substr(0, 60);
        if (fields.size() != spectra.columns.size())
            continue;
        const double time = timed ? ParseNumber(fields[0]) : 0.0;
        if (!snapshot.empty() && snapshot.front().time != time)
            close();
        if (snapshot.empty())
            for (std::size_t c = first; c < fields.size(); ++c)
                snapshot.push_back({time, spectra.columns[c], {}});
        frequencies.push_back(ParseNumber(fields[first - 1]));
        for (std::size_t c = first; c < fields.size(); ++c)
            snapshot[c - first].values.push_back(ParseCell(fields[c]));
    }
    close();
    return spectra;
}

inline double MaxValue(const SSpectra::SRow& row)
{
    double best = -1e300;
    for (double value : row.values)
        best = std::max(best, value);
    return best;
}

// The files in the folder (names), sorted.
inline std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace HostTest
