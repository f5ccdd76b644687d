// Every command of the tool, one line each, in the order 'tolvaric --help'
// lists them. TOLVARIC_COMMAND(Name) stands for `const Command& NameCommand()`,
// which commands/Name.cpp defines. Adding a command: write its file and add
// its line here.
TOLVARIC_COMMAND(Info)
TOLVARIC_COMMAND(Prepare)
TOLVARIC_COMMAND(Raster)
TOLVARIC_COMMAND(Column)
TOLVARIC_COMMAND(Render)
TOLVARIC_COMMAND(Encode)
TOLVARIC_COMMAND(Decode)
TOLVARIC_COMMAND(DotsToMap)
TOLVARIC_COMMAND(MapToDots)
TOLVARIC_COMMAND(List)
TOLVARIC_COMMAND(Ppd)
