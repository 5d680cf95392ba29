// The game the tests start in place of duke3d.exe. It writes down how it was started, into
// ".fakegame-record" beside itself: its working directory, how it was asked to show its window,
// then each argument as it received it, every field followed by a NUL, in UTF-8. The record is
// written under a temporary name and renamed, so a reader never sees half of it.
//
// On Windows the arguments are read back from the command line with CommandLineToArgvW, the
// rules a Windows program's start-up code applies, so a name quoted wrongly shows up split.
//
// When ".fakegame-exit" lies beside it, the game then ends as a broken one would: with the
// status on that file's first line, having written the rest of the file on its standard error.

#ifdef _WIN32

// windows.h first: shellapi.h builds on it.
#  include <windows.h>

#  include <shellapi.h>

#  include <cstdlib>
#  include <string>

namespace {

std::string utf8(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.pop_back(); // the NUL
    return bytes;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
        if (got == 0)
            return 1;
        if (got < self.size()) {
            self.resize(got);
            break;
        }
        self.resize(self.size() * 2);
    }
    const std::wstring record = self.substr(0, self.find_last_of(L'\\') + 1) + L".fakegame-record";
    const std::wstring part = record + L".part";

    std::string content;
    wchar_t directory[32768];
    const DWORD length = GetCurrentDirectoryW(DWORD(std::size(directory)), directory);
    if (length == 0 || length >= std::size(directory))
        return 1;
    content += utf8(directory) + '\0';

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    const bool shown = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0;
    content += (shown && startup.wShowWindow == SW_SHOWMAXIMIZED) ? "maximized" : "normal";
    content += '\0';

    int count = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv)
        return 1;
    for (int i = 1; i < count; ++i)
        content += utf8(argv[i]) + '\0';
    LocalFree(argv);

    const HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    const bool ok = WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr)
                    && written == content.size();
    CloseHandle(file);
    if (!ok || !MoveFileExW(part.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING))
        return 1;

    const std::wstring exit = self.substr(0, self.find_last_of(L'\\') + 1) + L".fakegame-exit";
    const HANDLE how = CreateFileW(exit.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (how == INVALID_HANDLE_VALUE)
        return 0;
    std::string told(65536, '\0');
    DWORD got = 0;
    ReadFile(how, told.data(), DWORD(told.size()), &got, nullptr);
    CloseHandle(how);
    told.resize(got);
    const size_t lineEnd = told.find('\n');
    const int status = std::atoi(told.substr(0, lineEnd).c_str());
    const std::string text = lineEnd == std::string::npos ? std::string()
                                                          : told.substr(lineEnd + 1);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error && error != INVALID_HANDLE_VALUE && !text.empty())
        WriteFile(error, text.data(), DWORD(text.size()), &written, nullptr);
    return status;
}

#else

#  include <cstdio>
#  include <string>

#  include <limits.h>
#  include <unistd.h>

int main(int argc, char **argv)
{
    char self[PATH_MAX];
    const ssize_t got = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (got <= 0)
        return 1;
    std::string record(self, size_t(got));
    record = record.substr(0, record.rfind('/') + 1) + ".fakegame-record";
    const std::string part = record + ".part";

    char directory[PATH_MAX];
    if (!::getcwd(directory, sizeof directory))
        return 1;
    std::string content = std::string(directory) + '\0';
    content += std::string("normal") + '\0'; // no window to show
    for (int i = 1; i < argc; ++i)
        content += std::string(argv[i]) + '\0';

    FILE *file = std::fopen(part.c_str(), "wb");
    if (!file)
        return 1;
    const bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    if (std::fclose(file) != 0 || !ok || std::rename(part.c_str(), record.c_str()) != 0)
        return 1;

    const std::string exit = record.substr(0, record.rfind('/') + 1) + ".fakegame-exit";
    FILE *how = std::fopen(exit.c_str(), "rb");
    if (!how)
        return 0;
    int status = 0;
    if (std::fscanf(how, "%d", &status) != 1)
        status = 0;
    int c = std::fgetc(how);
    while (c != EOF && c != '\n')
        c = std::fgetc(how);
    while ((c = std::fgetc(how)) != EOF)
        std::fputc(c, stderr);
    std::fclose(how);
    return status;
}

#endif
