// FaceCache: the faces fontconfig chose for a family and style, kept in a
// small file of the user's cache folder together with the stamp of
// everything the choice rests on: the state (device, inode, size, change
// and modification times, or absence) of each configuration file and its
// folder, each font folder and the face files themselves, and the
// environment variables fontconfig reads. A start whose stamp still holds
// takes its faces from here and loads no fontconfig at all; any difference
// (a font installed, a configuration edited, another locale) and the file is
// not trusted: fontconfig chooses again and the file is written anew.
//
// A file that changed less than a second before fontconfig read it might
// change again within the same time stamp, so such a stamp is not written
// (the next start writes it). A configuration file that was neither read
// nor one of the user's usual places, and that appears later, goes
// unnoticed until something else changes.
#pragma once

#include <string>
#include <vector>

#include <SupportDefs.h>

#include "FontLookup.h"

class FaceCache {
public:
	// The file at path; empty: the file in the user's cache folder
	// ($XDG_CACHE_HOME/linkwright/faces), or none when there is no home.
	explicit FaceCache(std::string path = std::string());

	// The face recorded for family and style when the file's stamp holds;
	// the file is read and its stamp checked once, at the first call.
	bool Find(const std::string& family, const std::string& style, FaceLocation* location);
	// Records the face fontconfig chose for family and style and writes the
	// file (atomically), with the stamp of dependencies (the paths the
	// choice rests on) and of the face file, taken now. since: when
	// fontconfig began to read them. Faces recorded before under the same
	// stamp are kept.
	void Store(const std::string& family, const std::string& style, const FaceLocation& location,
		const std::vector<std::string>& dependencies, time_t since);

private:
	struct Face {
		std::string family;
		std::string style;
		FaceLocation location;
	};

	void Read();
	std::string Stamp(std::vector<std::string> paths, time_t since, bool* settled) const;
	bool Write(const std::string& stamp) const;

	std::string fPath;
	bool fRead = false;
	std::string fStamp;	// of the faces below, as the file has it
	std::vector<std::string> fStampedPaths;
	std::vector<Face> fFaces;
};
