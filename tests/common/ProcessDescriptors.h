// What processes hold, read from /proc: the descriptors of a process (each
// as its link reads, "anon_inode:inotify", "pipe:[1234]", a path), the
// child processes of this one, whether a process has ended, and the
// processes whose environment names a given home. For the tests of
// descriptors that the program leaves to a helper process as it ends.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lwtest {

const char* const kInotifyLink = "anon_inode:inotify";

// Empty for a process that has ended (or that this user cannot look at).
inline std::vector<std::string> DescriptorLinks(pid_t process)
{
	std::vector<std::string> links;
	std::error_code error;
	std::filesystem::directory_iterator folder("/proc/" + std::to_string(process) + "/fd", error);
	for (std::filesystem::directory_iterator end; !error && folder != end; folder.increment(error)) {
		std::string link = std::filesystem::read_symlink(folder->path(), error).string();
		if (!error)
			links.push_back(link);
		error.clear();
	}
	return links;
}

inline int CountInotifyInstances(pid_t process)
{
	std::vector<std::string> links = DescriptorLinks(process);
	return (int)std::count(links.begin(), links.end(), kInotifyLink);
}

// Of every thread of this process, so also those whose parent thread ended.
inline std::vector<pid_t> ChildProcesses()
{
	std::vector<pid_t> children;
	std::error_code error;
	std::filesystem::directory_iterator tasks("/proc/self/task", error);
	for (std::filesystem::directory_iterator end; !error && tasks != end; tasks.increment(error)) {
		std::ifstream list(tasks->path() / "children");
		std::copy(std::istream_iterator<pid_t>(list), std::istream_iterator<pid_t>(),
			std::back_inserter(children));
	}
	return children;
}

// Gone, or a zombie: it holds nothing any more.
inline bool ProcessEnded(pid_t process)
{
	std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
	std::string line;
	if (!std::getline(stat, line))
		return true;
	size_t name = line.rfind(')');
	return name == std::string::npos || line.compare(name, 4, ") Z ") == 0
		|| line.compare(name, 4, ") X ") == 0;
}

// The processes of this user whose environment has HOME=home.
inline std::vector<pid_t> ProcessesOfHome(const std::string& home)
{
	std::vector<pid_t> processes;
	std::string wanted = "HOME=" + home;
	std::error_code error;
	std::filesystem::directory_iterator proc("/proc", error);
	for (std::filesystem::directory_iterator end; !error && proc != end; proc.increment(error)) {
		std::string name = proc->path().filename().string();
		if (name.find_first_not_of("0123456789") != std::string::npos)
			continue;
		std::ifstream file(proc->path() / "environ", std::ios::binary);
		std::string variable;
		while (std::getline(file, variable, '\0')) {
			if (variable == wanted) {
				processes.push_back((pid_t)std::stoi(name));
				break;
			}
		}
	}
	return processes;
}

}	// namespace lwtest
