.pragma library

// Colour table of the scene. Colours with an alpha channel are written alpha first.
var primary500 = "#FF555555"
var primary50 = "#39000000"
var secondary500 = "#0091f8"
var secondary900 = "#0077ca"
