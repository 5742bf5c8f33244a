#pragma once

// The VST 2 bank and program records that a VST 3 plug-in able to replace its VST 2 version writes
// in front of its state, laid out as VST 2 hosts store them in .fxb and .fxp files (every number
// big-endian in the file; the framework swaps the bytes itself).
//
// This header is included inside a namespace by the framework's VST 3 wrapper, so it must not
// include anything: the 32-bit fields are plain ints (32 bits on every platform we build for).

/** One program of a VST 2 plug-in. */
struct fxProgram
{
    int chunkMagic; ///< 'CcnK'
    int byteSize; ///< size of the record after this field
    int fxMagic; ///< 'FxCk' (values) or 'FPCh' (opaque chunk)
    int version; ///< format version, 1
    int fxID; ///< the plug-in's unique ID
    int fxVersion; ///< the plug-in's version
    int numParams; ///< number of parameters
    char prgName[28]; ///< program name, zero-terminated

    union
    {
        float params[1]; ///< the parameter values, numParams of them
        struct
        {
            int size; ///< size of the chunk in bytes
            char chunk[1]; ///< the opaque chunk, size bytes
        } data;
    } content;
};

/** A bank of programs of a VST 2 plug-in; the opaque-chunk form starts its chunk at byte 160. */
struct fxBank
{
    int chunkMagic; ///< 'CcnK'
    int byteSize; ///< size of the record after this field
    int fxMagic; ///< 'FxBk' (values) or 'FBCh' (opaque chunk)
    int version; ///< format version, 1 or 2
    int fxID; ///< the plug-in's unique ID
    int fxVersion; ///< the plug-in's version
    int numPrograms; ///< number of programs
    int currentProgram; ///< program selected when the bank was written (version 2)
    char future[124]; ///< reserved, zero

    union
    {
        fxProgram programs[1]; ///< the programs, numPrograms of them
        struct
        {
            int size; ///< size of the chunk in bytes
            char chunk[1]; ///< the opaque chunk, size bytes
        } data;
    } content;
};

static_assert (__builtin_offsetof(fxBank, content.data.chunk) == 160,
               "hosts expect the opaque chunk of a bank at byte 160");
