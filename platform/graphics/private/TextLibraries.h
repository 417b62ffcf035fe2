// TextLibraries: HarfBuzz, FriBidi and fontconfig, which the text engine
// loads (dlopen) the first time a text needs them rather than at the
// program's start. Latin text in a face found through the face cache needs
// none of them, so a start that draws only such text maps none of them, nor
// glib and the other libraries they bring, and pays neither their loading
// nor their pages. Each library is loaded once and stays for the life of the
// process; its calls are the functions of its own headers, reached through a
// table named after them (text_harfbuzz()->hb_shape(...)).
#pragma once

#include <ctime>

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb.h>

#define LW_HARFBUZZ_CALLS(CALL) \
	CALL(hb_blob_create_from_file_or_fail) \
	CALL(hb_blob_destroy) \
	CALL(hb_blob_get_empty) \
	CALL(hb_buffer_add_codepoints) \
	CALL(hb_buffer_clear_contents) \
	CALL(hb_buffer_create) \
	CALL(hb_buffer_destroy) \
	CALL(hb_buffer_get_glyph_infos) \
	CALL(hb_buffer_get_glyph_positions) \
	CALL(hb_buffer_guess_segment_properties) \
	CALL(hb_buffer_set_direction) \
	CALL(hb_buffer_set_script) \
	CALL(hb_face_create) \
	CALL(hb_face_destroy) \
	CALL(hb_font_create) \
	CALL(hb_font_destroy) \
	CALL(hb_font_set_ppem) \
	CALL(hb_font_set_scale) \
	CALL(hb_shape) \
	CALL(hb_unicode_funcs_get_default) \
	CALL(hb_unicode_general_category) \
	CALL(hb_unicode_script)

#define LW_FRIBIDI_CALLS(CALL) \
	CALL(fribidi_get_bidi_type) \
	CALL(fribidi_get_bidi_types) \
	CALL(fribidi_get_bracket_types) \
	CALL(fribidi_get_par_embedding_levels_ex)

#define LW_FONTCONFIG_CALLS(CALL) \
	CALL(FcCharSetAddChar) \
	CALL(FcCharSetCreate) \
	CALL(FcCharSetDestroy) \
	CALL(FcCharSetHasChar) \
	CALL(FcConfigGetConfigDirs) \
	CALL(FcConfigGetConfigFiles) \
	CALL(FcConfigGetFontDirs) \
	CALL(FcConfigSubstitute) \
	CALL(FcDefaultSubstitute) \
	CALL(FcFontMatch) \
	CALL(FcInit) \
	CALL(FcPatternAddBool) \
	CALL(FcPatternAddCharSet) \
	CALL(FcPatternAddString) \
	CALL(FcPatternCreate) \
	CALL(FcPatternDestroy) \
	CALL(FcPatternGetCharSet) \
	CALL(FcPatternGetInteger) \
	CALL(FcPatternGetString) \
	CALL(FcStrListDone) \
	CALL(FcStrListNext)

#define LW_TEXT_CALL_FIELD(name) decltype(&::name) name = nullptr;

struct HarfBuzzCalls {
	LW_HARFBUZZ_CALLS(LW_TEXT_CALL_FIELD)
};

struct FriBidiCalls {
	LW_FRIBIDI_CALLS(LW_TEXT_CALL_FIELD)
};

struct FontconfigCalls {
	LW_FONTCONFIG_CALLS(LW_TEXT_CALL_FIELD)
	time_t loadedAt = 0;	// when FcInit began to read the configuration
};

// Each is null when its library cannot be loaded or lacks one of the calls;
// fontconfig's also when its configuration does not load (FcInit). The
// first call loads; later ones only read.
const HarfBuzzCalls* text_harfbuzz();
const FriBidiCalls* text_fribidi();
const FontconfigCalls* text_fontconfig();
