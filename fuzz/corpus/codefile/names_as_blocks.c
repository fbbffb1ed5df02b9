[MacroNames]
Count=1
1=Print|Print|void
/*Macro_Print_Start*/
x
/*Macro_Print_End*/
/*Macro_Print|Print|void_Start*/
