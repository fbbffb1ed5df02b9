/*DefinesCode_Start*/
#define A/*DefinesCode_End*/ 
/*DefinesCode_Start*/
