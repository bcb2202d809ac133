.pragma library

// Colour table of the scene. Colours with an alpha channel are written alpha first.
var primary500 = "#FF555555"
var primary50 = "#39000000"
var secondary500 = "#0091f8"
var secondary900 = "#0077ca"
// Plate of the title bar and of buttons without an arrow: white at alpha
// 0x26, light enough to see, dark enough for white text on it to read well.
var plate = "#26ffffff"
