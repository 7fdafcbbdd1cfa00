@echo off
chcp 65001 >nul
cd /d "%~dp0"
title Тавлора - сервер зала
where py >nul 2>&1
if %errorlevel% equ 0 goto py
where python >nul 2>&1
if %errorlevel% equ 0 goto python
echo Python не найден. Установите Python 3 с сайта python.org: при установке
echo отметьте «Add Python to PATH», затем снова запустите start.bat.
pause
exit /b
:py
py server.py
pause
exit /b
:python
python server.py
pause
