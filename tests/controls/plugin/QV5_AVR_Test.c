/* Code file of the test control. */
[MacroNames]
Count=5
1=Show text|Show|void
2=Get value|GetValue|byte

/*DefinesCode_Start*/
#define TEST_%INST%_PIN 3
/*DefinesCode_End*/

/*InitialisationCode_Start*/
test_init_%INST%();
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Show_Start*/
void QVD_TEST_%INST%_Show(char* txt)
{
/*Macro_Show_End*/
/*Macro_GetValue_Start*/
char QVD_TEST_%INST%_GetValue(char n, short o) { return n + o; }
/*Macro_GetValue_End*/
/*Macro_Show_Start*/
}
/*Macro_Show_End*/
