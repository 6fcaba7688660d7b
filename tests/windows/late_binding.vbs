' Late binding, as VBScript, VB6, Visual FoxPro and VBA callers use the
' component: CreateObject by ProgID, named calls through IDispatch, the
' out-parameter as the call's value. Logs in to the sandbox and gets a CAE
' for the next invoice. Arguments: certificate, key, WSAA URL, WSFEv1 URL,
' CUIT. Prints "CAE <cae> <due>" and exits 0; any failure exits 1.
Option Explicit

Sub Fail(text)
  WScript.Echo "FAIL " & text
  WScript.Quit 1
End Sub

Function Pad(n)
  Pad = Right("0" & n, 2)
End Function

Dim args, fe, aa, ok, number, today, description
Set args = WScript.Arguments

Set aa = CreateObject("Qorbix.Cowsaa")
If Not aa.Login(args(0), args(1), "wsfe", args(2)) Then Fail "Cowsaa.Login: " & aa.ErrorDescription
If Len(aa.Token) = 0 Or Len(aa.Sign) = 0 Then Fail "Cowsaa: no ticket"

Set fe = CreateObject("Qorbix.Cowsfev1")
fe.Cuit CDbl(args(4))
fe.ServiceUrl args(3)
ok = fe.Login(args(0), args(1), args(2))
If Not ok Then Fail "Login: " & fe.ErrorDescription
If Not fe.LastAuthorized(1, 1) Then Fail "LastAuthorized: " & fe.ErrorDescription
number = fe.LastAuthorizedNumber + 1

today = Year(Now) & Pad(Month(Now)) & Pad(Day(Now))
fe.AddInvoice 1, 80, 20222222223, number, number, today, 121, 0, 100, 0, 0, 0, 0, "PES", 1
fe.AddVat 5, 100, 21
If Not fe.Authorize(1, 1) Then Fail "Authorize: " & fe.ErrorCode & " " & fe.ErrorDescription
If fe.ItemResult(0) <> "A" Then Fail "refused: " & fe.ObservationText(0)

' A failing operation reaches the caller as an error with the
' component's text.
On Error Resume Next
description = fe.ItemCae(7)
If Err.Number = 0 Then Fail "ItemCae(7) did not fail"
If Len(Err.Description) = 0 Then Fail "ItemCae(7) failed without a text"
description = Err.Description
On Error GoTo 0

WScript.Echo "CAE " & fe.ItemCae(0) & " " & fe.ItemCaeDue(0) & " " & number
WScript.Echo "ERR " & description
WScript.Quit 0
