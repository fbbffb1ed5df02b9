/* Code file of the servo control QV5_AVR_Servo for industrial controller targets: the servos
   are outputs of a module. %a is the module's number on its bus, %b the module's bus. */
[MacroNames]
Count=6
1=Servo_Enable
2=Servo_Disable
3=Servo_SetPosition
4=Servo_GetPosition
5=Servo_MoveToPosition
6=Servo_SetPositionWait

[MacroReturns]
1=void
2=void
3=void
4=KT_UINT8
5=KT_UINT8
6=void

[MacroIsPrivate]
1=0
2=0
3=0
4=0
5=0
6=0

[MacroParameters_Servo_SetPosition]
Count=2
1=Channel
2=Position

[MacroParamTypes_Servo_SetPosition]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_Servo_GetPosition]
Count=1
1=Channel

[MacroParamTypes_Servo_GetPosition]
1=KT_UINT8

[MacroParameters_Servo_MoveToPosition]
Count=2
1=Channel
2=Position

[MacroParamTypes_Servo_MoveToPosition]
1=KT_UINT8
2=KT_UINT8

[MacroParameters_Servo_SetPositionWait]
Count=2
1=Channel
2=Position

[MacroParamTypes_Servo_SetPositionWait]
1=KT_UINT8
2=KT_UINT8

[CodeBlocks]

/*DefinesCode_Start*/
#define %r_MODULE %a
#define %r_BUS %b
KT_UINT8 %r_Pos[8];
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

/*InterruptCode_Start*/
/*InterruptCode_End*/

/*Macro_Servo_Enable_Start*/
	KT_DORN_ServoEnable(%r_BUS, %r_MODULE, 1);
/*Macro_Servo_Enable_End*/

/*Macro_Servo_Disable_Start*/
	KT_DORN_ServoEnable(%r_BUS, %r_MODULE, 0);
/*Macro_Servo_Disable_End*/

/*Macro_Servo_SetPosition_Start*/
	if (Channel < 8) {
		%r_Pos[Channel] = Position;
		KT_DORN_ServoPosition(%r_BUS, %r_MODULE, Channel, Position);
	}
/*Macro_Servo_SetPosition_End*/

/*Macro_Servo_GetPosition_Start*/
	return Channel < 8 ? %r_Pos[Channel] : 0;
/*Macro_Servo_GetPosition_End*/

/*Macro_Servo_MoveToPosition_Start*/
	if (Channel >= 8)
		return 0;
	if (Position > %r_Pos[Channel])
		%r_Pos[Channel]++;
	if (Position < %r_Pos[Channel])
		%r_Pos[Channel]--;
	KT_DORN_ServoPosition(%r_BUS, %r_MODULE, Channel, %r_Pos[Channel]);
	return Position == %r_Pos[Channel];
/*Macro_Servo_MoveToPosition_End*/

/*Macro_Servo_SetPositionWait_Start*/
	if (Channel < 8) {
		%r_Pos[Channel] = Position;
		KT_DORN_ServoPosition(%r_BUS, %r_MODULE, Channel, Position);
	}
/*Macro_Servo_SetPositionWait_End*/
